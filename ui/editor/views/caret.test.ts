// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { setupTestEditors } from '../testing/editorFixture';
import { caretInSource, cursorInDocument, scrollRatioOf, stripMarkdownSyntax } from './caret';

const makeEditor = setupTestEditors();

describe('caret into the source', () => {
  const source = '# Travel notes\n\nThe **harbour** was quiet.\n\nWe walked to the harbour again at night.\n';
  it.each([
    // text before the visual cursor, scroll ratio, expected caret (as the source text before it)
    ['Travel notesThe harbour was quiet.', 0, '# Travel notes\n\nThe **harbour** was quiet.'],
    // "harbour" appears twice before the cursor: the caret follows the second one
    ['Travel notesThe harbour was quiet.We walked to the harbour', 0, '# Travel notes\n\nThe **harbour** was quiet.\n\nWe walked to the harbour'],
    // too short to search: the scroll ratio decides
    ['Travel', 0.5, source.slice(0, Math.round(source.length / 2))],
    ['', 0, ''],
    ['', 2, source],
    // long words not in the source: ratio
    ['Something entirely different here', 0, ''],
  ])('%j at ratio %d', (before, ratio, expected) => {
    expect(source.slice(0, caretInSource(before, source, ratio))).toBe(expected);
  });
});

describe('cursor into the document', () => {
  it.each([
    // source before the caret, ratio, expected text before the cursor (null: cursor left alone)
    ['# Title\n\nSome **bold** words and [a link](http://x) here', 0, 'TitleSome bold words and a link here'],
    ['# Title\n\nSome **bold** words and [a link](http://x) here\n\n- first item in the list\n- sec', 0, 'TitleSome bold words and a link herefirst item in the listsec'],
    ['# Ti', 0, null],
    ['# Ti', 0.5, 'half'],
  ])('%j', (before, ratio, expected) => {
    const editor = makeEditor();
    editor.commands.setContent('<h1>Title</h1><p>Some <strong>bold</strong> words and <a href="http://x">a link</a> here</p><ul><li><p>first item in the list</p></li><li><p>second</p></li></ul>');
    const pos = cursorInDocument(before, editor.state.doc, ratio);
    if (expected === null) expect(pos).toBeNull();
    else if (expected === 'half') expect(pos).toBe(Math.round(editor.state.doc.content.size / 2));
    else expect(editor.state.doc.textBetween(0, pos!, '')).toBe(expected);
  });
});

describe('markdown syntax removal', () => {
  it.each([
    ['## Heading', 'Heading'],
    ['**b** *i* __u__ _e_ ~~s~~ `c`', 'b i u e s c'],
    ['![alt](a.png) and [text](url)', 'alt and text'],
    ['> quoted\n- item\n1. one\n- [x] done', 'quoted\nitem\none\ndone'],
    ['a\n\n\n\nb', 'a\n\nb'],
  ])('%j', (input, expected) => {
    expect(stripMarkdownSyntax(input)).toBe(expected);
  });
});

it('scroll ratio is 0 for an element that does not scroll', () => {
  expect(scrollRatioOf({ scrollTop: 0, scrollHeight: 100, clientHeight: 100 })).toBe(0);
  expect(scrollRatioOf({ scrollTop: 50, scrollHeight: 200, clientHeight: 100 })).toBe(0.5);
  expect(scrollRatioOf(null)).toBe(0);
});
