import type { MarkdownIt, StateBlock, StateInline } from 'markdown-it';
import { escapeAttribute } from '../attributes';

const DOLLAR = 0x24;
const BACKSLASH = 0x5c;
const LF = 0x0a;

/**
 * "$latex$" on one line. The opening and closing rules keep prices such as
 * "$5 and $6" as text: the content may not start with a digit or white space,
 * may not end with white space, and a digit may not follow the closing "$".
 */
function inlineMath(state: StateInline, silent: boolean): boolean {
  const src = state.src;
  const start = state.pos;
  if (src.charCodeAt(start) !== DOLLAR) return false;
  const max = state.posMax;
  let end = start + 1;
  while (end < max) {
    const code = src.charCodeAt(end);
    if (code === LF) return false;
    if (code === BACKSLASH) {
      if (src.charCodeAt(end + 1) === LF) return false;
      end += 2;
      continue;
    }
    if (code === DOLLAR) break;
    end++;
  }
  if (end >= max) return false;
  const content = src.slice(start + 1, end);
  if (!content || /^[\s\d]/.test(content) || /\s$/.test(content)) return false;
  if (end + 1 < max && /\d/.test(src[end + 1])) return false;
  if (!silent) {
    const token = state.push('math_inline', 'span', 0);
    token.content = content;
    token.markup = '$';
  }
  state.pos = end + 1;
  return true;
}

/** A line starting with "$$": "$$x$$" on one line, or lines up to a line that is only "$$". */
function blockMath(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (state.sCount[startLine] - state.blkIndent >= 4) return false;
  const pos = state.bMarks[startLine] + state.tShift[startLine];
  const max = state.eMarks[startLine];
  if (state.src.charCodeAt(pos) !== DOLLAR || state.src.charCodeAt(pos + 1) !== DOLLAR) return false;
  const rest = state.src.slice(pos + 2, max);
  const restEnd = rest.trimEnd();
  let latex: string;
  let nextLine: number;
  if (restEnd.length > 2 && restEnd.endsWith('$$')) {
    latex = restEnd.slice(0, -2).trim();
    nextLine = startLine + 1;
  } else {
    let closeLine = -1;
    for (let line = startLine + 1; line < endLine; line++) {
      const lineStart = state.bMarks[line] + state.tShift[line];
      const lineEnd = state.eMarks[line];
      if (lineStart < lineEnd && state.sCount[line] < state.blkIndent) break;
      if (state.src.slice(lineStart, lineEnd).trim() === '$$') {
        closeLine = line;
        break;
      }
    }
    if (closeLine < 0) return false;
    const body = state.getLines(startLine + 1, closeLine, state.blkIndent, false);
    latex = (rest.trim() ? rest + '\n' + body : body).trim();
    nextLine = closeLine + 1;
  }
  if (silent) return true;
  const token = state.push('math_block', 'div', 0);
  token.block = true;
  token.content = latex;
  token.markup = '$$';
  token.map = [startLine, nextLine];
  state.line = nextLine;
  return true;
}

export function mathPlugin(md: MarkdownIt): void {
  md.inline.ruler.before('escape', 'inline_math', inlineMath);
  md.block.ruler.before('fence', 'block_math', blockMath, { alt: ['paragraph', 'reference', 'blockquote', 'list'] });
  md.renderer.rules.math_inline = (tokens, idx) =>
    `<span data-type="inline-math" data-latex="${escapeAttribute(tokens[idx].content)}"></span>`;
  md.renderer.rules.math_block = (tokens, idx) =>
    `<div data-type="block-math" data-latex="${escapeAttribute(tokens[idx].content)}"></div>\n`;
}
