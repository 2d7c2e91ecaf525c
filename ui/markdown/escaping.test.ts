// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { editorJsonToMarkdown, markdownToHtml } from './index';
import { htmlToEditorJson } from './testing/htmlToEditorJson';
import { br, doc, h, li, link, marked, ol, p, table, task, tasks, th, tr, ul } from './testing/builders';
import type { EditorNode } from './types';

const roundTrip = (d: EditorNode) => htmlToEditorJson(markdownToHtml(editorJsonToMarkdown(d)));

// Typographic replacements ("--", "...", straight quotes) and bare web addresses
// are part of the dialect (the editor applies the same replacements while
// typing and links addresses itself), so they are not in these tables.
// Texts whose characters mean something in Markdown: JSON → Markdown → HTML → JSON must give them back unchanged.
const SURVIVES: [string, EditorNode][] = [
  // At a line start.
  ['heading marker', doc(p('# not a heading'))],
  ['level-two heading marker', doc(p('## two'))],
  ['quote marker', doc(p('> not a quote'))],
  ['dash list marker', doc(p('- not a list'))],
  ['plus list marker', doc(p('+ not a list'))],
  ['star list marker', doc(p('* not a list'))],
  ['ordered marker', doc(p('1. not a list'))],
  ['ordered marker with parenthesis', doc(p('2) neither'))],
  ['thematic break of spaced dashes', doc(p('- - -'))],
  ['thematic break of stars', doc(p('***'))],
  ['thematic break of underscores', doc(p('___'))],
  ['callout fence', doc(p(':::warning'))],
  ['display math fence', doc(p('$$'))],
  ['code fence', doc(p('```js'))],
  ['tilde fence', doc(p('~~~'))],
  ['footnote definition', doc(p('[^1]: not a footnote'))],
  ['link reference definition', doc(p('[x]: /url is not a definition'))],
  ['HTML block', doc(p('<div>raw</div>'))],
  ['HTML comment', doc(p('<!-- comment -->'))],
  ['table of contents marker', doc(p('[TOC]'))],
  ['double table of contents marker', doc(p('[[TOC]]'))],
  ['video marker', doc(p('[youtube:dQw4w9WgXcQ]'))],
  // After a line break inside a paragraph.
  ['heading after a break', doc(p('a', br(), '# b'))],
  ['setext underline after a break', doc(p('Title', br(), '==='))],
  ['setext dashes after a break', doc(p('Title', br(), '--'))],
  ['list after a break', doc(p('a', br(), '- b'))],
  ['ordered list after a break', doc(p('a', br(), '1. b'))],
  ['table delimiter after a break', doc(p('| a | b |', br(), '| :-: | -: |'))],
  // Mid-line.
  ['emphasis with stars', doc(p('a *b* c'))],
  ['strong with stars', doc(p('a **b** c'))],
  ['emphasis with underscores', doc(p('_a_'))],
  ['dunder names', doc(p('call __init__ now'))],
  ['strikethrough', doc(p('~~x~~'))],
  ['subscript', doc(p('H~2~O'))],
  ['superscript', doc(p('x^2^'))],
  ['highlight', doc(p('==x=='))],
  ['inline math', doc(p('cost $x$ here'))],
  ['two inline maths', doc(p('$a$ and $b$'))],
  ['emoji shortcode', doc(p('say :smile: now'))],
  ['inline link', doc(p('[x](y)'))],
  ['image', doc(p('![x](y)'))],
  ['footnote reference', doc(p('see [^1]'))],
  ['inline HTML', doc(p('a <b>bold</b> tag'))],
  ['custom element', doc(p('a <custom-tag> here'))],
  ['named entity', doc(p('write &amp; or &copy;'))],
  ['numeric entity', doc(p('write &#35;'))],
  ['backslash before punctuation', doc(p('a \\* b'))],
  ['trailing backslash', doc(p('ends with \\'))],
  ['backticks', doc(p('use `code` here'))],
  // Inside links, code and table cells.
  ['brackets inside a link', doc(p(link('[a] *b*', 'https://x.org')))],
  ['code with stars and backticks', doc(p(marked('a `tick` and *star*', 'code')))],
  ['code starting with a backtick', doc(p(marked('`x', 'code')))],
  ['bar in a cell', doc(table(tr(th(null, p('a|b')), th(null, p('*x*')))), p('after'))],
  ['highlight syntax in a cell', doc(table(tr(th(null, p('==y==')), th(null, p('$a$ $b$')))))],
  // List items and headings.
  ['task marker in a bullet item', doc(ul(li(p('[ ] not a task'))))],
  ['checked marker in a bullet item', doc(ul(li(p('[x] literal'))))],
  ['task marker inside a task item', doc(tasks(task(true, p('[ ] still text'))))],
  ['heading marker in a list item', doc(ul(li(p('# text'))))],
  ['list marker in an ordered item', doc(ol(li(p('- text'))))],
  ['closing hashes in a heading', doc(h(1, 'Title #'))],
  // Next to marks, and split by marks that write nothing.
  ['star right after bold text', doc(p(marked('a', 'bold'), '*b'))],

  ['emphasis in a heading', doc(h(2, '*not italic*'))],
];

// Ordinary prose: written exactly as typed, without a single backslash.
const PLAIN: string[] = [
  '2 * 3 * 4',
  'snake_case_name and file_name.md',
  'C# and F# are languages',
  'a - b - c',
  'Price: $5 and $6',
  '1.5 million people',
  'Use a < b and c > d',
  'AT&T and R&D',
  'x = y == z',
  '50% off!',
  'path/to/file',
  '100 - 20 = 80',
  'array[0] is the first',
  'see [1] and [2]',
  'Hello, world.',
  'wait ~5 minutes',
  'x^2 grows',
  'time: 10:30',
  'a | b',
  'I love #hashtags',
  'email (not) required',
];

describe('escaping of plain text on the editor path', () => {
  it.each(SURVIVES)('%s survives JSON → Markdown → HTML → JSON', (_name, d) => {
    expect(roundTrip(d)).toEqual(d);
  });

  it.each(PLAIN)('"%s" is written without backslashes and reads back', (text) => {
    const d = doc(p(text));
    const markdown = editorJsonToMarkdown(d);
    expect(markdown).toBe(text);
    expect(roundTrip(d)).toEqual(d);
  });

  // Comments are not part of the Markdown; the text under them must still come back as typed.
  it.each([
    ['emoji split by a comment', doc(p('say :smi', marked('le:', { type: 'comment', attrs: { commentId: 'c1' } }), ' now')), doc(p('say :smile: now'))],
    ['math split by a comment', doc(p('$a', marked('b$', { type: 'comment', attrs: { commentId: 'c1' } }))), doc(p('$ab$'))],
  ])('%s keeps its text', (_name, d, plain) => {
    expect(roundTrip(d)).toEqual(plain);
  });

  it('an empty task item stays a task item', () => {
    const d = doc(tasks(task(false, p()), task(true, p('done'))));
    expect(editorJsonToMarkdown(d)).toBe('- [ ] \n- [x] done');
    expect(roundTrip(d)).toEqual(d);
  });

  it('plain text at the start of a list item stays readable', () => {
    expect(editorJsonToMarkdown(doc(ul(li(p('2 * 3 = 6')))))).toBe('- 2 * 3 = 6');
  });
});
