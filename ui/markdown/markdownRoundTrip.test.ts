// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { editorJsonToMarkdown, markdownToHtml } from './index';
import { htmlToEditorJson } from './testing/htmlToEditorJson';
import {
  blockMath, br, callout, doc, h, hr, image, inlineMath, li, link, marked, mermaid, ol, p, pre, quote, table, task, tasks, td, th, tr, ul,
} from './testing/builders';
import type { EditorNode } from './types';

const read = (markdown: string) => htmlToEditorJson(markdownToHtml(markdown));

/** same: the document writes as exactly this Markdown, and the Markdown reads back as the document. */
function same(markdown: string, document: EditorNode) {
  expect(editorJsonToMarkdown(document)).toBe(markdown);
  expect(read(markdown)).toEqual(document);
}

describe('Markdown round trips', () => {
  it('paragraphs, headings and marks', () => {
    same('# Title\n\nSome **bold**, *italic* and ~~gone~~ text.', doc(h(1, 'Title'), p('Some ', marked('bold', 'bold'), ', ', marked('italic', 'italic'), ' and ', marked('gone', 'strike'), ' text.')));
    same('<u>under</u> `code` ==hi== ^up^ and ~down~', doc(p(marked('under', 'underline'), ' ', marked('code', 'code'), ' ', marked('hi', 'highlight'), ' ', marked('up', 'superscript'), ' and ', marked('down', 'subscript'))));
    same('[site](https://example.com) and [**bold link**](https://x.org)', doc(p(link('site', 'https://example.com'), ' and ', link('bold link', 'https://x.org', 'bold'))));
    same('a\nb', doc(p('a', br(), 'b')));
    // Breaks at the ends of a paragraph have no Markdown form of their own.
    same('a<br>\n\nb', doc(p('a', br()), p('b')));
    same('<br>b', doc(p(br(), 'b')));
  });

  it('marks found inside one text run nest inside the others', () => {
    same('**==both==**', doc(p(marked('both', 'bold', 'highlight'))));
    same('*^sup^*', doc(p(marked('sup', 'italic', 'superscript'))));
  });

  it('inline and display math, prices stay text', () => {
    same('Price $5 and $6', doc(p('Price $5 and $6')));
    same('Energy $x^2$ here', doc(p('Energy ', inlineMath('x^2'), ' here')));
    same('$$\n\\sum_i x_i\n$$', doc(blockMath('\\sum_i x_i')));
    expect(read('$$x$$')).toEqual(doc(blockMath('x')));
    expect(read('$$\nx\nno close')).toEqual(doc(p('$$', br(), 'x', br(), 'no close')));
  });

  it('task lists and ordered lists', () => {
    expect(read('- [ ] a\n- b')).toEqual(doc(tasks(task(false, p('a')), task(false, p('b')))));
    same('- [ ] a\n- [x] b', doc(tasks(task(false, p('a')), task(true, p('b')))));
    same('1. [ ] a', doc(ol(li(p('[ ] a')))));
    same('- a\n  - [x] nested', doc(ul(li(p('a'), tasks(task(true, p('nested')))))));
    same('1. one\n2. two\n\nAfter', doc(ol(li(p('one')), li(p('two'))), p('After')));
  });

  it('a paragraph right after a list stays a paragraph', () => {
    same('- item\n\nparagraph', doc(ul(li(p('item'))), p('paragraph')));
  });

  it('alerts in any case, written in lower case', () => {
    expect(read('> [!WARNING]\n> word')).toEqual(doc(quote('warning', p('word'))));
    same('> [!warning]\n> word', doc(quote('warning', p('word'))));
    same('> plain\n> \n> two', doc(quote('default', p('plain'), p('two'))));
  });

  it('unknown callout types become info', () => {
    expect(read(':::tip\nhello\n:::')).toEqual(doc(callout('info', p('hello'))));
    same(':::info\nhello\n:::', doc(callout('info', p('hello'))));
    same(':::danger\n# Careful\n\nbody\n:::', doc(callout('danger', h(1, 'Careful'), p('body'))));
  });

  it('three blank lines are two empty paragraphs', () => {
    same('A\n\n\n\nB', doc(p('A'), p(), p(), p('B')));
  });

  it('diagrams: fenced by default, div when resized', () => {
    same('```Mermaid\n\ngraph TD\n  A --> B\n\n```', doc(mermaid('graph TD\n  A --> B')));
    expect(read('```mermaid\ngraph LR\n```')).toEqual(doc(mermaid('graph LR')));
    same('<div data-type="mermaid" data-code="graph TD&#10;  A[&quot;x&quot;] --&gt; B" data-scale="1.5" data-width="500px"></div>', doc(mermaid('graph TD\n  A["x"] --> B', 1.5, '500px')));
  });

  it('a code block containing a fence line gets a longer fence', () => {
    same('````md\n```\ninside\n```\n````', doc(pre('md', '```\ninside\n```')));
    same('```js\nconst a = 1;\n\nconst b = 2;\n```', doc(pre('js', 'const a = 1;\n\nconst b = 2;')));
  });

  it('tables keep a bar inside a cell and the alignment', () => {
    same(
      '| a\\|b | c | \n| :---: | ---: | \n| 1 | 2 |',
      doc(table(tr(th('center', p('a|b')), th('right', p('c'))), tr(td('center', p('1')), td('right', p('2'))))),
    );
  });

  it('a heading with bold text is written without the markers', () => {
    expect(editorJsonToMarkdown(doc(h(2, 'Intro ', marked('bold', 'bold'))))).toBe('## Intro bold');
  });

  it('images: asset references and sized images', () => {
    same('![logo](kavrinel://img/abc123-1z)', doc(image('kavrinel://img/abc123-1z', 'logo')));
    same('<img src="a.png" alt="x" width="200" data-align="left">', doc(image('a.png', 'x', { width: 200, align: 'left' })));
  });

  it('rules and embeds', () => {
    same('a\n\n---\n\nb', doc(p('a'), hr(), p('b')));
    same('[youtube:dQw4w9WgXcQ]\n\n[TOC]', doc({ type: 'youtube', attrs: { videoId: 'dQw4w9WgXcQ' } }, { type: 'toc' }));
    same('[vimeo:12345678]\n\n[gist:user/abc]\n\n[pdf:https://x.org/a.pdf]', doc(
      { type: 'vimeo', attrs: { videoId: '12345678' } },
      { type: 'gist', attrs: { gistId: 'user/abc' } },
      { type: 'pdf', attrs: { src: 'https://x.org/a.pdf' } },
    ));
  });

  it('footnotes', () => {
    same('Text[^1]\n\n[^1]: See the *book*', doc(
      p('Text', { type: 'footnoteReference', attrs: { id: '1', label: '1' } }),
      { type: 'footnoteDefinition', attrs: { id: '1', label: '1' }, content: [p('See the ', marked('book', 'italic'))] },
    ));
    // A one-word definition is still a footnote, not a link reference definition.
    expect(read('Text[^a]\n\n[^a]: https://example.com')).toEqual(doc(
      p('Text', { type: 'footnoteReference', attrs: { id: 'a', label: 'a' } }),
      { type: 'footnoteDefinition', attrs: { id: 'a', label: 'a' }, content: [p(link('https://example.com', 'https://example.com'))] },
    ));
  });

  it('collapsible sections carry their content as HTML', () => {
    const d = doc({
      type: 'details',
      attrs: { open: false },
      content: [
        { type: 'detailsSummary', content: [{ type: 'text', text: 'More' }] },
        { type: 'detailsContent', content: [p('Hidden'), pre('js', 'a\n\nb')] },
      ],
    });
    const md = editorJsonToMarkdown(d);
    expect(md.startsWith('<details data-type="details" data-closed><summary data-type="detailsSummary">More</summary>')).toBe(true);
    expect(read(md)).toEqual(d);
  });

  it('text starting with "<" that is HTML is returned unchanged', () => {
    expect(markdownToHtml('<p>Hello <b>world</b></p>')).toBe('<p>Hello <b>world</b></p>');
    expect(markdownToHtml('<div>\n<p>a</p>\n\n<p>b</p>\n</div>')).toBe('<div>\n<p>a</p>\n\n<p>b</p>\n</div>');
  });

  it('a file that opens with an HTML block and goes on in Markdown is rendered as Markdown', () => {
    const html = markdownToHtml('<p align="center"><img src="logo.png"></p>\n\n# Project\n\n- **fast**\n');
    expect(html).toContain('<p align="center"><img src="logo.png"></p>');
    expect(html).toContain('<h1>Project</h1>');
    expect(html).toContain('<strong>fast</strong>');
    expect(markdownToHtml('<!-- generated -->\n# Title')).toContain('<h1>Title</h1>');
  });

  it('empty input and never throwing', () => {
    expect(markdownToHtml('')).toBe('');
    expect(markdownToHtml('  \n\t')).toBe('');
    expect(markdownToHtml(null as unknown as string)).toBe('');
  });
});
