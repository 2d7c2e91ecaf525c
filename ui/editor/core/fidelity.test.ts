// @vitest-environment jsdom
import { afterAll, describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import type { Editor } from '@tiptap/core';
import { editorJsonToMarkdown, markdownToHtml, type EditorNode } from '../../markdown';
import { createDocumentEditor } from './createEditor';

/**
 * Markdown written elsewhere comes back as it was written: one load-and-save
 * (M1) keeps every word and the constructs the dialect can hold, and a second
 * one (M2) changes nothing. One case per loss seen on real files.
 */

const editor: Editor = createDocumentEditor({ ydoc: new Y.Doc(), element: document.createElement('div') });
afterAll(() => editor.destroy());

/** Markdown → HTML → the editor (as the first load sets it) → Markdown. */
function save(markdown: string): string {
  editor.commands.setContent(markdownToHtml(markdown), { emitUpdate: false });
  return editorJsonToMarkdown(editor.getJSON() as EditorNode);
}

const CASES: [string, string, string][] = [
  // 1. Front matter.
  [
    'YAML front matter is kept byte for byte',
    '---\ntitle: x\nsection: 1\ndescription: "a: b"  \ntags:\n  - one\n---\n# Title\n\nText',
    '---\ntitle: x\nsection: 1\ndescription: "a: b"  \ntags:\n  - one\n---\n\n# Title\n\nText',
  ],
  ['TOML front matter is kept byte for byte', '+++\ntitle = "x"\n+++\n\nText', '+++\ntitle = "x"\n+++\n\nText'],
  ['a document that starts with a rule has no front matter', '---\n\nText\n\n---\n\nMore', '---\n\nText\n\n---\n\nMore'],
  // 2. Line breaks inside table cells.
  ['a line break in a pipe-table cell', '| Node |\n|---|\n| 20.20.2<br>20.20.1 |', '| Node | \n| --- | \n| 20.20.2<br>20.20.1 |'],
  ['a line break in an HTML table cell', '<table><tr><th>Node</th></tr><tr><td>20.20.2<br/>20.20.1</td></tr></table>', '| Node | \n| --- | \n| 20.20.2<br>20.20.1 |'],
  // 3. HTML tables that a pipe table cannot hold.
  [
    'a spanning header keeps the HTML table',
    '<table>\n<tr><th colspan="2">Both</th></tr>\n<tr><td>a</td><td>b</td></tr>\n</table>',
    '<table>\n<tr><th colspan="2">Both</th></tr>\n<tr><td>a</td><td>b</td></tr>\n</table>',
  ],
  [
    'a cell of two paragraphs keeps the HTML table',
    '<table><tr><th>H</th></tr><tr><td><p>one</p><p>two</p></td></tr></table>',
    '<table>\n<tr><th>H</th></tr>\n<tr><td><p>one</p>\n<p>two</p></td></tr>\n</table>',
  ],
  [
    'a table without a header row keeps the HTML table',
    '<table><tr><td>a</td><td>b</td></tr></table>',
    '<table>\n<tr><td>a</td><td>b</td></tr>\n</table>',
  ],
  ['an HTML table a pipe table can hold becomes one', '<table><tr><th>a</th></tr><tr><td><em>b</em></td></tr></table>', '| a | \n| --- | \n| *b* |'],
  // 4. Images and footnote references inside table cells.
  [
    'badges and a footnote reference in cells',
    '| Build | Note |\n| --- | --- |\n| ![ci](https://x.org/ci.svg) ![cov](https://x.org/cov.svg) | fast[^1] |\n\n[^1]: measured',
    '| Build | Note | \n| --- | --- | \n| ![ci](https://x.org/ci.svg) ![cov](https://x.org/cov.svg) | fast[^1] | \n\n[^1]: measured',
  ],
  ['a vertical bar in code inside a cell', '| a |\n|---|\n| `x \\| y` |', '| a | \n| --- | \n| `x \\| y` |'],
  // 5. No typographic replacements or shortcodes when reading.
  ['characters stay as typed', '(c) 2024 "quoted" -- dash... and :warning:', '(c) 2024 "quoted" -- dash... and :warning:'],
  ['dashes in link text stay', 'Use [#--watch](https://x.org/#--watch) now', 'Use [#--watch](https://x.org/#--watch) now'],
  // 6. Inline code in headings.
  ['inline code in a heading', '## The `--watch` flag', '## The `--watch` flag'],
  ['a link in a heading', '## [1.2.0](https://x.org/compare) (2024-01-01)', '## [1.2.0](https://x.org/compare) (2024-01-01)'],
  // 7. Escaping.
  ['dollars that are not math', 'a \\$\\$y\\$\\$ b', 'a \\$\\$y$$ b'],
  ['an escaped alert marker stays text', '> \\[!NOTE] not an alert', '> \\[!NOTE] not an alert'],
  ['an alert stays an alert', '> [!TIP]\n> do this', '> [!tip]\n> do this'],
  // 8. Anchors and link reference definitions.
  [
    'an empty anchor and a reference definition',
    '<a id="install"></a>\n\n## Install\n\nSee [the guide][g].\n\n[g]: https://example.org/guide\n\nEnd.',
    '<a id="install"></a>\n\n## Install\n\nSee [the guide](https://example.org/guide).\n\nEnd.',
  ],
  ['an anchor inside a heading', '## <a name="api"></a>API', '## <a name="api"></a>API'],
  ['comments stay', '<!-- toc -->\n\nText <!-- note --> more', '<!-- toc -->\n\nText <!-- note --> more'],
  // 9. Smaller ones.
  ['spaces at the edges of cells', '| a |\n|---|\n|   x   |', '| a | \n| --- | \n| x |'],
  ['adjacent lists of one kind stay apart', '- a\n- b\n\n* c\n\n1. d\n\n1) e', '- a\n- b\n\n* c\n\n1. d\n\n1) e'],
  ['an empty paragraph after a list', '- a\n\n\nText', '- a\n\n\nText'],
  ['white space at the edges of lines is not written', '<p> lead<br> next <br>    * not a list</p>', 'lead\nnext\n\\* not a list'],
  ['a line break inside a list item stays indented', '- [x] done\n  more text\n- b\n  1. c\n     d', '- [x] done\n  more text\n- [ ] b\n  1. c\n     d'],
];

describe('real-world Markdown comes back as it was written', () => {
  it.each(CASES)('%s', (_name, source, m1) => {
    const first = save(source);
    expect(first).toBe(m1);
    expect(save(first)).toBe(first);
  });
});

describe('kept raw HTML', () => {
  it('the editor keeps only empty anchors and comments, never other HTML handed to it', () => {
    editor.commands.setContent(
      '<p>a<span data-type="html-inline" data-html="&lt;img src=x onerror=alert(1)&gt;"></span>b' +
        '<span data-type="html-inline" data-html="&lt;a id=&quot;k&quot;&gt;&lt;/a&gt;"></span></p>',
      { emitUpdate: false },
    );
    expect(editorJsonToMarkdown(editor.getJSON() as EditorNode)).toBe('ab<a id="k"></a>');
  });
});
