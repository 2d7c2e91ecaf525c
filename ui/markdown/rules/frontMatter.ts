import type { MarkdownIt, StateBlock } from 'markdown-it';
import { escapeAttribute } from '../attributes';

/**
 * Front matter: a metadata block at the very top of a file, as static-site
 * generators write it ("---" YAML "---" or "..."; "+++" TOML "+++"). It is kept
 * byte for byte and shown as it is, never read as Markdown.
 *
 * The opening line must be followed at once by a non-blank line: the writer
 * always puts a blank line after a horizontal rule, so a document that starts
 * with a rule is never taken for front matter.
 */
const OPENERS: Record<string, RegExp> = {
  '---': /^(?:---|\.\.\.)[ \t]*$/,
  '+++': /^\+\+\+[ \t]*$/,
};

function line(state: StateBlock, n: number): string {
  return state.src.slice(state.bMarks[n], state.eMarks[n]);
}

function frontMatter(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (startLine !== 0 || state.level !== 0 || state.blkIndent !== 0 || state.parentType !== 'root') return false;
  if (state.bMarks[0] !== 0 || endLine < 3) return false;
  const opener = /^(---|\+\+\+)[ \t]*$/.exec(line(state, 0));
  if (!opener) return false;
  if (!line(state, 1).trim()) return false;
  const closer = OPENERS[opener[1]];
  let close = -1;
  for (let n = 2; n < endLine; n++) {
    if (closer.test(line(state, n))) {
      close = n;
      break;
    }
  }
  if (close < 0) return false;
  if (silent) return true;
  const token = state.push('front_matter', 'pre', 0);
  token.block = true;
  token.content = state.src.slice(0, state.eMarks[close]);
  token.map = [0, close + 1];
  state.line = close + 1;
  return true;
}

export function frontMatterPlugin(md: MarkdownIt): void {
  md.block.ruler.before('table', 'front_matter', frontMatter);
  md.renderer.rules.front_matter = (tokens, idx) => {
    const source = tokens[idx].content;
    return `<pre data-type="front-matter" data-source="${escapeAttribute(source)}">${md.utils.escapeHtml(source)}</pre>\n`;
  };
}
