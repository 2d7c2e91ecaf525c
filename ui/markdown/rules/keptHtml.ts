import type { MarkdownIt, StateCore, Token } from 'markdown-it';
import { escapeAttribute } from '../attributes';

/**
 * Raw HTML that shows nothing but means something to the file: an empty anchor
 * (`<a id="x"></a>`, a link target) and a comment. The editor has no element
 * for either and would drop them, so they travel as an opaque inline piece of
 * HTML that is written back as it was read.
 */
const EMPTY_ANCHOR_OPEN = /^<a\b(?![^>]*\bhref\s*=)[^>]*>$/i;
const ANCHOR_CLOSE = /^<\/a\s*>$/i;
const COMMENT = /^<!--[\s\S]*?-->$/;

const EMPTY_ANCHOR = /^<a\b(?![^>]*\bhref\s*=)[^>]*><\/a\s*>$/i;

/** Whether a piece of HTML is one the editor keeps as it is: an empty anchor or a comment. */
export function isKeptHtml(html: string): boolean {
  return EMPTY_ANCHOR.test(html) || (COMMENT.test(html) && html.indexOf('-->') === html.length - 3);
}

export function keptHtml(html: string): string {
  return `<span data-type="html-inline" data-html="${escapeAttribute(html)}"></span>`;
}

function keepInlineHtml(state: StateCore): void {
  for (const block of state.tokens) {
    if (block.type !== 'inline' || !block.children || !block.content.includes('<')) continue;
    const children = block.children;
    let out: Token[] | null = null;
    for (let i = 0; i < children.length; i++) {
      const token = children[i];
      let html: string | null = null;
      if (token.type === 'html_inline' && COMMENT.test(token.content)) html = token.content;
      else if (token.type === 'html_inline' && EMPTY_ANCHOR_OPEN.test(token.content) && children[i + 1]?.type === 'html_inline' && ANCHOR_CLOSE.test(children[i + 1].content)) {
        html = token.content + children[i + 1].content;
        i++;
      }
      if (html === null) {
        out?.push(token);
        continue;
      }
      out ??= children.slice(0, children.indexOf(token));
      const kept = new state.Token('kept_html', 'span', 0);
      kept.content = html;
      kept.level = token.level;
      out.push(kept);
    }
    if (out) block.children = out;
  }
}

export function keptHtmlPlugin(md: MarkdownIt): void {
  md.core.ruler.after('inline', 'kept_html', keepInlineHtml);
  md.renderer.rules.kept_html = (tokens, idx) => keptHtml(tokens[idx].content);
  const htmlBlock = md.renderer.rules.html_block;
  // A comment on lines of its own stays where it was, as a paragraph holding only it.
  md.renderer.rules.html_block = (tokens, idx, options, env, self) => {
    const content = tokens[idx].content.replace(/\s+$/, '');
    if (COMMENT.test(content) && content.indexOf('-->') === content.length - 3) return `<p>${keptHtml(content)}</p>\n`;
    return htmlBlock ? htmlBlock(tokens, idx, options, env, self) : tokens[idx].content;
  };
}
