// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { htmlToMarkdown, markdownToHtml } from './index';
import { doc, marked, p } from './testing/builders';

// HTML → Markdown by rules: one row per rule of the program, then the standard forms.
const CASES: [string, string, string][] = [
  ['footnote definition', '<div data-footnote-id="1" data-footnote-label="1" id="fn-1" class="footnote-def"><a href="#fnref-1" class="footnote-backref">[1]</a> <div class="footnote-content">The note</div></div>', '[^1]: The note'],
  ['footnote reference', '<p>Text<sup data-footnote-id="n" data-footnote-label="n" class="footnote-ref"><a href="#fn-n">[n]</a></sup></p>', 'Text[^n]'],
  ['table of contents', '<div data-toc="true" data-toc-placeholder="true"></div>', '[TOC]'],
  ['pdf', '<div data-pdf-embed data-pdf-src="https://x.org/a.pdf" class="pdf-embed"><iframe src="https://docs.google.com/viewer"></iframe></div>', '[pdf:https://x.org/a.pdf]'],
  ['pdf without source', '<p>a</p><div data-pdf-embed class="pdf-embed"></div><p>b</p>', 'a\n\nb'],
  ['gist', '<div data-gist-embed data-gist-id="user/abc" class="gist-embed"></div>', '[gist:user/abc]'],
  ['vimeo', '<div data-vimeo-video data-video-id="12345678" class="vimeo-embed"><iframe></iframe></div>', '[vimeo:12345678]'],
  ['youtube', '<div data-youtube-video data-video-id="dQw4w9WgXcQ" class="youtube-embed"><iframe></iframe></div>', '[youtube:dQw4w9WgXcQ]'],
  ['youtube without id', '<div data-youtube-video class="youtube-embed"></div><p>x</p>', 'x'],
  ['callout', '<div data-callout-type="warning" class="callout callout-warning"><p>Careful</p></div>', ':::warning\nCareful\n:::'],
  ['callout without type', '<div data-callout-type=""><p>Note</p></div>', ':::info\nNote\n:::'],
  ['alert', '<blockquote data-blockquote-type="tip"><p>One</p><p>Two</p></blockquote>', '> [!tip]\n> One\n> \n> Two'],
  ['plain quote', '<blockquote><p>Quoted</p></blockquote>', '> Quoted'],
  ['highlight', '<p>a <mark class="highlighted-text">b</mark> c</p>', 'a ==b== c'],
  ['chart', '<div data-type="chart-block" data-config="{&quot;chartType&quot;:&quot;bar&quot;}" data-width="600"></div>', '<div data-type="chart-block" data-config="{&quot;chartType&quot;:&quot;bar&quot;}" data-width="600"></div>'],
  ['plain image', '<p><img src="a.png" alt="A" title="T"></p>', '![A](a.png "T")'],
  ['sized image', '<img src="a.png" alt="A" width="200">', '<img src="a.png" alt="A" width="200">'],
  ['aligned image', '<img src="a.png" alt="" data-align="right">', '<img src="a.png" alt="" data-align="right">'],
  ['block math', '<div data-type="block-math" data-latex="x^2"></div>', '$$\nx^2\n$$'],
  ['inline math', '<p>see <span data-type="inline-math" data-latex="a+b"></span> here</p>', 'see $a+b$ here'],
  ['default diagram', '<div data-type="mermaid" data-code="graph TD&#10;A--&gt;B" data-scale="1" data-width="780px"></div>', '```Mermaid\n\ngraph TD\nA-->B\n\n```'],
  ['resized diagram', '<div data-type="mermaid" data-code="graph TD" data-scale="2" data-width="780px"></div>', '<div data-type="mermaid" data-code="graph TD" data-scale="2" data-width="780px"></div>'],
  ['empty diagram', '<p>a</p><div data-type="mermaid" data-code=""></div>', 'a'],
  ['front matter', '<pre data-type="front-matter" data-source="---&#10;title: x&#10;---">---\ntitle: x\n---</pre><p>Text</p>', '---\ntitle: x\n---\n\nText'],
  ['kept anchor', '<h2><span data-type="html-inline" data-html="&lt;a id=&quot;x&quot;&gt;&lt;/a&gt;"></span>API</h2>', '## <a id="x"></a>API'],
  ['kept HTML that is not an anchor or a comment is dropped', '<p>a<span data-type="html-inline" data-html="&lt;script&gt;x()&lt;/script&gt;"></span>b</p>', 'ab'],
  ['headings and emphasis', '<h2>Title</h2><p><strong>b</strong> <em>i</em> <code>c</code></p>', '## Title\n\n**b** _i_ `c`'],
  ['lists', '<ul><li>one</li><li>two</li></ul><ol start="3"><li>three</li></ol>', '-   one\n-   two\n\n3.  three'],
  ['code block with language', '<pre><code class="language-js">let a = 1;\n\n\n\nlet b;</code></pre>', '```js\nlet a = 1;\n\n\n\nlet b;\n```'],
  ['line break', '<p>a<br>b</p>', 'a  \nb'],
  ['rule', '<p>a</p><hr><p>b</p>', 'a\n\n* * *\n\nb'],
  ['escaping', '<p>*not* 1. list</p>', '\\*not\\* 1. list'],
  ['blank blocks collapse', '<p>a</p><p></p><div></div><p></p><p>b</p>', 'a\n\nb'],
  ['document link text', '<p><span data-type="document-link" data-document-id="d1" data-document-title="Plan">📄 Plan</span></p>', '📄 Plan'],
];

describe('htmlToMarkdown by rules', () => {
  it.each(CASES)('%s', (_name, html, markdown) => {
    expect(htmlToMarkdown(html)).toBe(markdown);
  });

  it('reads back what the reader produced for the dialect', () => {
    const source = ':::danger\nStop\n:::\n\n[youtube:dQw4w9WgXcQ]\n\n> [!note]\n> Hi';
    expect(htmlToMarkdown(markdownToHtml(source))).toBe(source);
  });
});

describe('choosing the path', () => {
  it('prefers the live editor JSON', () => {
    const editor = { getJSON: () => doc(p('from ', marked('editor', 'bold'))) };
    expect(htmlToMarkdown('<p>ignored</p>', editor)).toBe('from **editor**');
  });

  it('falls back to the HTML when the editor fails', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const editor = { getJSON: () => { throw new Error('gone'); } };
    expect(htmlToMarkdown('<p>fallback</p>', editor)).toBe('fallback');
    expect(error).toHaveBeenCalledWith('Failed to get JSON from editor:', expect.any(Error));
    error.mockRestore();
  });

  it('gives "" for blank and non-text input', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(htmlToMarkdown('   ')).toBe('');
    expect(htmlToMarkdown(42)).toBe('');
    expect(warn).toHaveBeenCalledWith('htmlToMarkdown received non-string HTML:', 42);
    warn.mockRestore();
  });
});
