import { describe, expect, it, vi } from 'vitest';
import { createMarkdownRenderer, ERROR_HTML, markdownToHtml, renderInlineMarkdown } from './index';

// Markdown → HTML, rule by rule: exact HTML for the dialect's constructs.
const CASES: [string, string, string][] = [
  ['fenced code with language', '```ts\nlet a = 1 < 2;\n```', '<pre class="line-numbers language-ts"><code class="language-ts">let a = 1 &lt; 2;</code></pre>\n'],
  ['fenced code without language', '```\nx\n```', '<pre class="line-numbers"><code>x</code></pre>\n'],
  ['indented code', '    x = 1', '<pre class="line-numbers"><code>x = 1</code></pre>\n'],
  ['diagram fence in any case', '``` MERMAID \ngraph TD\n  A-->B\n```', '<div data-type="mermaid" data-code="graph TD&#10;  A-->B" data-scale="1" data-width="780px"></div>\n'],
  ['diagram code escaping', '```mermaid\nA["x & y"]\n```', '<div data-type="mermaid" data-code="A[&quot;x &amp; y&quot;]" data-scale="1" data-width="780px"></div>\n'],
  ['empty diagram', '```mermaid\n\n```', '<div class="text-sm text-muted-foreground p-4 border rounded">Empty mermaid diagram</div>\n'],
  ['inline math escaping', 'a $x<"y"$ b', '<p>a <span data-type="inline-math" data-latex="x&lt;&quot;y&quot;"></span> b</p>\n'],
  ['math with an escaped dollar', '$a\\$b$', '<p><span data-type="inline-math" data-latex="a\\$b"></span></p>\n'],
  ['math content starting with a space', '$ x$', '<p>$ x$</p>\n'],
  ['math followed by a digit', '$x$5', '<p>$x$5</p>\n'],
  ['display math on several lines', '$$\na\nb\n$$', '<div data-type="block-math" data-latex="a&#10;b"></div>\n'],
  ['display math with text on the first line', '$$ a\nb\n$$', '<div data-type="block-math" data-latex="a&#10;b"></div>\n'],
  ['emoji shortcodes stay as written', ':tada: :nope: :white_check_mark:', '<p>:tada: :nope: :white_check_mark:</p>\n'],
  ['subscript not followed by another tilde', 'a~b~~ c', '<p>a~b~~ c</p>\n'],
  ['superscript shortest match', '^a^b^c^', '<p><sup>a</sup>b<sup>c</sup></p>\n'],
  ['callout without closing line', ':::warning\nrest', '<div data-callout-type="warning" class="callout callout-warning">\n<p>rest</p>\n</div>\n'],
  ['callouts do not nest', ':::info\na\n:::danger\nb\n:::\nc', '<div data-callout-type="info" class="callout callout-info">\n<p>a<br>\n:::danger<br>\nb</p>\n</div>\n<p>c</p>\n'],
  ['callout cannot interrupt a paragraph', 'text\n:::info', '<p>text<br>\n:::info</p>\n'],
  ['alert marker alone', '> [!Tip]', '<blockquote data-blockquote-type="tip" class="blockquote-tip">\n<p></p>\n</blockquote>\n'],
  ['pdf brackets stripped', '[pdf:[a.pdf]', '<div data-pdf-embed data-pdf-src="a.pdf" class="pdf-embed"><iframe src="https://docs.google.com/viewer?url=a.pdf&amp;embedded=true" width="100%" height="600px" frameborder="0"></iframe></div>'],
  ['youtube id must be 11 characters', '[youtube:abc]', '<p>[youtube:abc]</p>\n'],
  ['vimeo id needs 8 digits', '[vimeo:1234]', '<p>[vimeo:1234]</p>\n'],
  ['ordered list never a task list', '1. [x] a', '<ol>\n<li>[x] a</li>\n</ol>\n'],
  ['nested task list', '- a\n  - [x] b', '<ul>\n<li>a\n<ul data-type="taskList">\n<li data-type="taskItem" data-checked="true">b</li>\n</ul>\n</li>\n</ul>\n'],
  ['table cells wrapped and aligned', '| a | b |\n| :- | -: |\n|  | x |', '<table>\n<thead>\n<tr>\n<th style="text-align:left" data-align="left"><p>a</p></th>\n<th style="text-align:right" data-align="right"><p>b</p></th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td style="text-align:left" data-align="left"><p></p></td>\n<td style="text-align:right" data-align="right"><p>x</p></td>\n</tr>\n</tbody>\n</table>\n'],
  ['no typographic replacements, line breaks', 'a -- b... (c) "q"\nc', '<p>a -- b... (c) &quot;q&quot;<br>\nc</p>\n'],
];

describe('markdownToHtml', () => {
  it.each(CASES)('%s', (_name, markdown, html) => {
    expect(markdownToHtml(markdown)).toBe(html);
  });

  it('shapes raw HTML table cells too', () => {
    const html = markdownToHtml('<table><tr><td style="text-align: center"> x </td><td><p>y</p></td><td>&nbsp;</td></tr></table>\n\nText');
    expect(html).toContain('<td style="text-align: center" data-align="center"><p>x</p></td><td><p>y</p></td><td><p></p></td>');
    expect(html).toContain('<p>Text</p>');
  });

  it('never throws: a parser failure gives the error paragraph', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const renderer = createMarkdownRenderer();
    renderer.parser.core.ruler.push('failing', () => {
      throw new Error('boom');
    });
    expect(renderer.toHtml('# hi')).toBe(ERROR_HTML);
    expect(error).toHaveBeenCalledWith('Error converting markdown to HTML:', expect.any(Error));
    error.mockRestore();
  });

  it('renders one line inline, without a paragraph', () => {
    expect(renderInlineMarkdown('**a** :rocket: $x$')).toBe('<strong>a</strong> :rocket: <span data-type="inline-math" data-latex="x"></span>');
  });

  it('the shortcode rule, where a reader turns it on, keeps unknown names', () => {
    const renderer = createMarkdownRenderer({ extensions: true, typographer: false, emoji: true, breaks: true });
    expect(renderer.toHtml(':tada: :nope: :white_check_mark:')).toBe('<p>🎉 :nope: ✅</p>\n');
  });
});
