// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { pressKey, typeText } from '../../testing/typing';
import { assetsOf } from '../../core/assets';

const makeEditor = setupTestEditors();

function typed(text: string): Editor {
  const editor = makeEditor();
  editor.commands.focus('end');
  typeText(editor, text);
  return editor;
}

const first = (editor: Editor): JSONContent => editor.getJSON().content?.[0] ?? {};
const markNames = (node: JSONContent | undefined) => (node?.marks ?? []).map((mark) => mark.type);

describe('Markdown typed at a line start', () => {
  it.each([
    ['# ', 'heading', { level: 1 }],
    ['### ', 'heading', { level: 3 }],
    ['###### ', 'heading', { level: 6 }],
    ['> ', 'blockquote', undefined],
    ['- ', 'bulletList', undefined],
    ['* ', 'bulletList', undefined],
    ['1. ', 'orderedList', undefined],
    ['[ ] ', 'taskList', undefined],
    ['```js ', 'codeBlock', { language: 'js' }],
  ])('%j makes a %s', (input, type, attrs) => {
    const node = first(typed(input));
    expect(node.type).toBe(type);
    if (attrs) expect(node.attrs).toMatchObject(attrs);
  });

  it('"- [ ] " in a new line makes a task item', () => {
    const editor = typed('- [ ] todo');
    const json = JSON.stringify(editor.getJSON());
    expect(json).toContain('"taskItem"');
    expect(editor.getText()).toContain('todo');
  });

  it('"---" makes a horizontal rule', () => {
    const editor = typed('---');
    expect(editor.getJSON().content?.some((node) => node.type === 'horizontalRule')).toBe(true);
  });
});

describe('Markdown marks', () => {
  it.each([
    ['**strong** ', 'bold', 'strong'],
    ['*slanted* ', 'italic', 'slanted'],
    ['~~gone~~ ', 'strike', 'gone'],
    ['`code` ', 'code', 'code'],
  ])('%j marks its text %s', (input, mark, text) => {
    const paragraph = first(typed(input));
    const marked = paragraph.content?.find((piece) => piece.text === text);
    expect(markNames(marked)).toContain(mark);
  });
});

describe('Markdown links and images', () => {
  it.each([
    ['[site](https://example.com)', 'https://example.com'],
    ['see [site](http://example.com/a?b=c)', 'http://example.com/a?b=c'],
    ['[mail](mailto:someone@example.com)', 'mailto:someone@example.com'],
  ])('%s becomes a link', (input, href) => {
    const editor = typed(input);
    const linked = first(editor).content?.find((piece) => markNames(piece).includes('link'));
    expect(linked?.text).toBe(input.includes('mail') ? 'mail' : 'site');
    expect(linked?.marks?.find((mark) => mark.type === 'link')?.attrs?.href).toBe(href);
  });

  it.each([
    '[x](javascript:alert)',
    '[x](data:text/html,hi)',
    '[x](/local/path)',
    '[x](//evil.example)',
    '[x](vbscript:msgbox)',
    '\\[x](https://example.com)',
  ])('%s stays text', (input) => {
    const editor = typed(input);
    expect(JSON.stringify(editor.getJSON())).not.toContain('"link"');
    expect(editor.getText()).toBe(input);
  });

  it('text typed after a link is not linked', () => {
    const editor = typed('[a](https://example.com) more');
    const pieces = first(editor).content ?? [];
    expect(pieces.at(-1)?.text).toBe(' more');
    expect(markNames(pieces.at(-1))).not.toContain('link');
  });

  it('an image address becomes an image', () => {
    const editor = typed('![logo](https://example.com/a.png)');
    const image = editor.getJSON().content?.find((node) => node.type === 'image');
    expect(image?.attrs).toMatchObject({ src: 'https://example.com/a.png', alt: 'logo' });
  });

  it('an inline picture is stored with the document', () => {
    const uri = 'data:image/png;base64,iVBORw0KGgo=';
    const editor = makeEditor();
    editor.commands.focus('end');
    typeText(editor, `![dot](${uri})`);
    const image = editor.getJSON().content?.find((node) => node.type === 'image');
    expect(image?.attrs?.src).toMatch(/^kavrinel:\/\/img\//);
    expect([...assetsOf((editor.storage as unknown as { documentAssets: { ydoc: import('yjs').Doc } }).documentAssets.ydoc).values()]).toContain(uri);
  });

  it.each(['![x](javascript:alert)', '![x](data:text/html,hi)'])('%s stays text', (input) => {
    const editor = typed(input);
    expect(editor.getJSON().content?.some((node) => node.type === 'image')).toBe(false);
  });
});

describe('Backspace right after a Markdown conversion', () => {
  it.each([
    ['[a](https://example.com)'],
    ['**b**'],
    ['# '],
    ['> '],
  ])('restores %j', (input) => {
    const editor = typed(input);
    pressKey(editor, 'Backspace');
    expect(editor.getText()).toBe(input);
    expect(first(editor).type).toBe('paragraph');
  });
});
