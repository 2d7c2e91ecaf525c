// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { Editor, JSONContent } from '@tiptap/core';
import { createDocumentEditor } from '../../core/createEditor';
import { pressKey, typeText } from '../../testing/typing';
import { openSlashMenu } from './slashCommand';
import { filterSlashItems, freeFootnoteId, slashItems } from './slashItems';

const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects ??= noRects;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
  document.querySelectorAll('.slash-menu').forEach((menu) => menu.remove());
});

function makeEditor(html = '<p></p>', dialogs = {}) {
  const element = document.createElement('div');
  document.body.append(element);
  const editor = createDocumentEditor({ ydoc: new Y.Doc(), element, slash: dialogs });
  made.push(editor);
  editor.commands.setContent(html);
  editor.commands.focus('end');
  return editor;
}

// The menu's rows arrive after the items are fetched (asynchronously, even for a fixed list).
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

const titles = () => [...(openSlashMenu()?.querySelectorAll('.slash-menu-title') ?? [])].map((el) => el.textContent);
const selected = () => openSlashMenu()?.querySelector('.is-selected .slash-menu-title')?.textContent;
const first = (editor: Editor): JSONContent => editor.getJSON().content?.[0] ?? {};

describe('slash menu', () => {
  it('opens at a block start and after a space, never mid-word or in code', async () => {
    const editor = makeEditor();
    typeText(editor, '/');
    await settle();
    expect(openSlashMenu()).not.toBeNull();
    pressKey(editor, 'Escape');
    await settle();
    expect(openSlashMenu()).toBeNull();

    const words = makeEditor('<p>and</p>');
    typeText(words, '/or');
    await settle();
    expect(openSlashMenu()).toBeNull();

    const code = makeEditor('<pre><code>x </code></pre>');
    code.commands.setTextSelection(3);
    typeText(code, '/');
    await settle();
    expect(openSlashMenu()).toBeNull();
  });

  it('filters by title, case-insensitive, in menu order', async () => {
    const editor = makeEditor();
    typeText(editor, '/LIST');
    await settle();
    expect(titles()).toEqual(['Bullet List', 'Numbered List', 'Task List']);
  });

  it('arrows move and wrap; Enter runs the row after deleting the query', async () => {
    const editor = makeEditor();
    typeText(editor, '/head');
    await settle();
    expect(selected()).toBe('Heading 1');
    pressKey(editor, 'ArrowUp');
    await settle();
    expect(selected()).toBe('Heading 3');
    pressKey(editor, 'ArrowDown');
    await settle();
    pressKey(editor, 'ArrowDown');
    await settle();
    expect(selected()).toBe('Heading 2');
    expect(pressKey(editor, 'Enter')).toBe(true);
    await settle();
    expect(first(editor)).toMatchObject({ type: 'heading', attrs: { level: 2 } });
    expect(editor.getText()).toBe('');
    expect(openSlashMenu()).toBeNull();
  });

  it('closes when nothing matches, so Enter keeps its meaning', async () => {
    const editor = makeEditor();
    typeText(editor, '/zzzz');
    await settle();
    expect(openSlashMenu()).toBeNull();
    expect(pressKey(editor, 'Enter')).toBe(true);
    await settle();
    expect(editor.getJSON().content?.filter((node) => node.type === 'paragraph').length).toBeGreaterThanOrEqual(2);
    expect(editor.getText()).toContain('/zzzz');
  });

  it.each([
    ['Bullet List', (e: Editor) => first(e).type === 'bulletList'],
    ['Numbered List', (e: Editor) => first(e).type === 'orderedList'],
    ['Task List', (e: Editor) => first(e).type === 'taskList'],
    ['Code Block', (e: Editor) => first(e).type === 'codeBlock'],
    ['Quote', (e: Editor) => first(e).type === 'blockquote'],
    ['Divider', (e: Editor) => e.getJSON().content?.some((n) => n.type === 'horizontalRule') ?? false],
    ['Link to Document', (e: Editor) => e.getText() === '[['],
    ['Warning Box', (e: Editor) => first(e).type === 'callout' && first(e).attrs?.type === 'warning' && e.getText().trim() === 'Your warning message here...'],
    ['Footnote', (e: Editor) => JSON.stringify(e.getJSON()).includes('footnoteReference')],
    ['Table of Contents', (e: Editor) => JSON.stringify(e.getJSON()).includes('"toc"')],
    ['Icon: Star', (e: Editor) => JSON.stringify(e.getJSON()).includes('"star"')],
    ['Inline Math', (e: Editor) => JSON.stringify(e.getJSON()).includes('E = mc^2')],
    ['Collapsible Section', (e: Editor) => JSON.stringify(e.getJSON()).includes('"details"')],
    ['Chart', (e: Editor) => JSON.stringify(e.getJSON()).includes('chartBlock')],
  ])('%s', async (title, check) => {
    const editor = makeEditor();
    // The query ends at a space: the first word picks the row.
    typeText(editor, `/${title.toLowerCase().replace(/^icon: /, '').split(' ')[0]}`);
    await settle();
    expect(selected()).toBe(title);
    pressKey(editor, 'Enter');
    await settle();
    expect(check(editor), JSON.stringify(editor.getJSON())).toBe(true);
    expect(editor.getText()).not.toContain('/');
  });

  it('dialog rows appear only with their dialog and open it', async () => {
    const openTableDialog = vi.fn();
    expect(slashItems({}).some((item) => item.title === 'Table')).toBe(false);
    const editor = makeEditor('<p></p>', { openTableDialog });
    typeText(editor, '/table');
    await settle();
    expect(titles()).toEqual(['Table', 'Table of Contents']);
    pressKey(editor, 'Enter');
    await settle();
    expect(openTableDialog).toHaveBeenCalledOnce();
  });
});

describe('slash rows', () => {
  it('every row of the full menu, in order', async () => {
    const all = slashItems({ openTableDialog() {}, openDiagramMenu() {}, openImageDialog() {}, openAiDialog() {} });
    expect(all).toHaveLength(32);
    expect(filterSlashItems(all, 'box').map((item) => item.title)).toEqual(['Info Box', 'Warning Box', 'Danger Box', 'Success Box']);
  });

  it.each([
    [[], 1234567891234, '1234'],
    [['1234'], 1234567891234, '1235'],
    [['9999', '0'], 1234567899999, '1'],
  ])('a footnote number in use moves on: used %j', (used, now, expected) => {
    expect(freeFootnoteId(new Set(used), now)).toBe(expected);
  });
});
