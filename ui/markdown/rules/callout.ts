import type { MarkdownIt, StateBlock } from 'markdown-it';

const CALLOUT_TYPES = new Set(['info', 'warning', 'danger', 'success']);
const COLON = 0x3a;

/** calloutType maps the word after ":::" to one of the four callout types. */
export function calloutType(word: string): string {
  const type = word.trim();
  return CALLOUT_TYPES.has(type) ? type : 'info';
}

/**
 * ":::type" … ":::". Callouts do not nest: inside a callout the rule is off, so
 * the first ":::" line closes the outer one.
 */
function callout(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (state.sCount[startLine] - state.blkIndent >= 4) return false;
  if ((state.parentType as string) === 'callout') return false;
  const pos = state.bMarks[startLine] + state.tShift[startLine];
  const max = state.eMarks[startLine];
  const src = state.src;
  if (src.charCodeAt(pos) !== COLON || src.charCodeAt(pos + 1) !== COLON || src.charCodeAt(pos + 2) !== COLON) return false;
  if (silent) return true;

  let closeLine = -1;
  let line = startLine + 1;
  for (; line < endLine; line++) {
    const lineStart = state.bMarks[line] + state.tShift[line];
    const lineEnd = state.eMarks[line];
    // A non-empty line indented less than the enclosing content ends the enclosing block.
    if (lineStart < lineEnd && state.sCount[line] < state.blkIndent) break;
    if (src.slice(lineStart, lineEnd).trim() === ':::') {
      closeLine = line;
      break;
    }
  }
  const contentEnd = closeLine >= 0 ? closeLine : line;
  const type = calloutType(src.slice(pos + 3, max));

  const oldParent = state.parentType;
  const oldLineMax = state.lineMax;
  state.parentType = 'callout' as typeof state.parentType;
  state.lineMax = contentEnd;

  const open = state.push('callout_open', 'div', 1);
  open.block = true;
  open.markup = ':::';
  open.info = type;
  open.attrs = [
    ['data-callout-type', type],
    ['class', `callout callout-${type}`],
  ];
  const nextLine = closeLine >= 0 ? closeLine + 1 : contentEnd;
  open.map = [startLine, nextLine];
  state.md.block.tokenize(state, startLine + 1, contentEnd);
  const close = state.push('callout_close', 'div', -1);
  close.block = true;
  close.markup = ':::';

  state.parentType = oldParent;
  state.lineMax = oldLineMax;
  state.line = nextLine;
  return true;
}

export function calloutPlugin(md: MarkdownIt): void {
  md.block.ruler.after('fence', 'callout', callout);
}
