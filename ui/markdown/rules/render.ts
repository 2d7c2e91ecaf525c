import type { MarkdownIt, RendererRule, Token } from 'markdown-it';
import { escapeDiagramCode } from '../attributes';

const ALIGN_STYLE = /text-align:\s*(left|center|right)/;

/** Fenced code, diagram fences, indented code and aligned table cells. */
export function renderPlugin(md: MarkdownIt): void {
  const escapeHtml = md.utils.escapeHtml;
  const unescapeAll = md.utils.unescapeAll;

  const codeHtml = (token: Token, info: string): string => {
    const lang = info.split(/\s+/)[0];
    // Every fence body ends with a line feed; the editor's code block does not
    // hold it, so keeping it would grow the block by one line per round trip.
    const code = escapeHtml(token.content.replace(/\n$/, ''));
    if (!lang) return `<pre class="line-numbers"><code>${code}</code></pre>\n`;
    const cls = escapeHtml(`language-${lang}`);
    return `<pre class="line-numbers ${cls}"><code class="${cls}">${code}</code></pre>\n`;
  };

  md.renderer.rules.fence = (tokens, idx) => {
    const token = tokens[idx];
    const info = token.info ? unescapeAll(token.info).trim() : '';
    if (info.toLowerCase() === 'mermaid') {
      try {
        const code = token.content.trim();
        if (!code) return '<div class="text-sm text-muted-foreground p-4 border rounded">Empty mermaid diagram</div>\n';
        return `<div data-type="mermaid" data-code="${escapeDiagramCode(code)}" data-scale="1" data-width="780px"></div>\n`;
      } catch (error) {
        console.error('Error processing fence block:', error);
      }
    }
    return codeHtml(token, info);
  };
  md.renderer.rules.code_block = (tokens, idx) => codeHtml(tokens[idx], '');

  const cell: RendererRule = (tokens, idx, options, _env, self) => {
    const token = tokens[idx];
    const match = ALIGN_STYLE.exec(String(token.attrGet('style') ?? ''));
    if (match && !token.attrGet('data-align')) token.attrSet('data-align', match[1]);
    return self.renderToken(tokens, idx, options);
  };
  md.renderer.rules.td_open = cell;
  md.renderer.rules.th_open = cell;
}
