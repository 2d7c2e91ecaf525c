import type { MarkdownIt, StateBlock, StateInline } from 'markdown-it';
import { escapeAttribute } from '../attributes';

const OPEN_BRACKET = 0x5b;
const CARET = 0x5e;

function footnoteRefHtml(label: string): string {
  const l = escapeAttribute(label);
  return (
    `<sup data-footnote-id="${l}" data-footnote-label="${l}" class="footnote-ref">` +
    `<a href="#fn-${l}" id="fnref-${l}" class="footnote-ref-link">[${l}]</a></sup>`
  );
}

/** "[^label]" anywhere in a line. */
function footnoteRef(state: StateInline, silent: boolean): boolean {
  const src = state.src;
  const start = state.pos;
  if (src.charCodeAt(start) !== OPEN_BRACKET || src.charCodeAt(start + 1) !== CARET) return false;
  const close = src.indexOf(']', start + 2);
  if (close < 0 || close >= state.posMax || close === start + 2) return false;
  if (!silent) {
    const token = state.push('quorvel_html', '', 0);
    token.content = footnoteRefHtml(src.slice(start + 2, close));
  }
  state.pos = close + 1;
  return true;
}

/** "[^label]: text" on one line. */
function footnoteDef(state: StateBlock, startLine: number, _endLine: number, silent: boolean): boolean {
  if (state.sCount[startLine] - state.blkIndent >= 4) return false;
  const pos = state.bMarks[startLine] + state.tShift[startLine];
  const max = state.eMarks[startLine];
  const src = state.src;
  if (src.charCodeAt(pos) !== OPEN_BRACKET || src.charCodeAt(pos + 1) !== CARET) return false;
  const close = src.indexOf(']', pos + 2);
  if (close < 0 || close >= max || close === pos + 2 || src.charCodeAt(close + 1) !== 0x3a) return false;
  if (silent) return true;
  const label = src.slice(pos + 2, close);
  const open = state.push('footnote_def_open', 'div', 1);
  open.block = true;
  open.meta = { label };
  open.map = [startLine, startLine + 1];
  const inline = state.push('inline', '', 0);
  inline.content = src.slice(close + 2, max).trim();
  inline.map = [startLine, startLine + 1];
  inline.children = [];
  const closeToken = state.push('footnote_def_close', 'div', -1);
  closeToken.block = true;
  state.line = startLine + 1;
  return true;
}

export function footnotesPlugin(md: MarkdownIt): void {
  md.inline.ruler.after('link', 'footnote_ref', footnoteRef);
  // Before link reference definitions: "[^1]: https://…" is a footnote, not a link target.
  md.block.ruler.before('reference', 'footnote_def', footnoteDef);
  md.renderer.rules.footnote_def_open = (tokens, idx) => {
    const l = escapeAttribute((tokens[idx].meta as { label: string }).label);
    return (
      `<div data-footnote-id="${l}" data-footnote-label="${l}" id="fn-${l}" class="footnote-def">` +
      `<a href="#fnref-${l}" class="footnote-backref">[${l}]</a> <div class="footnote-content">`
    );
  };
  md.renderer.rules.footnote_def_close = () => '</div></div>\n';
}
