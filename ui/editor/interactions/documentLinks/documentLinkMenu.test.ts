// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import type { Editor, JSONContent } from '@tiptap/core';
import { createDocumentEditor } from '../../core/createEditor';
import { pressKey, typeText } from '../../testing/typing';
import { openSlashMenu } from '../slash/slashCommand';
import { DOCUMENT_MENU_EMPTY, DOCUMENT_MENU_HEADING, DOCUMENT_MENU_HINT, openDocumentLinkMenu } from './documentLinkMenu';
import { filterLinkCandidates, type LinkCandidate } from './linkCandidates';

Range.prototype.getClientRects ??= () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

const DOCS: LinkCandidate[] = [
  { id: 'doc_1', title: 'Project Plan' },
  { id: 'doc_2', title: 'Meeting notes' },
  { id: 'doc_3', title: '<img src=x onerror="window.hit=1">' },
  { id: 'doc_4', title: '' },
];

const made: Editor[] = [];
afterEach(() => {
  while (made.length) made.pop()!.destroy();
  document.querySelectorAll('.slash-menu').forEach((menu) => menu.remove());
});

function makeEditor(html = '<p></p>', candidates = vi.fn(async (query: string) => filterLinkCandidates(DOCS, query, null))) {
  const element = document.createElement('div');
  document.body.append(element);
  const editor = createDocumentEditor({ ydoc: new Y.Doc(), element, documentLinks: { candidates } });
  made.push(editor);
  editor.commands.setContent(html);
  editor.commands.focus('end');
  return { editor, candidates };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
const rows = () => [...(openDocumentLinkMenu()?.querySelectorAll('.slash-menu-title') ?? [])].map((el) => el.textContent);
const paragraph = (editor: Editor): JSONContent[] => editor.getJSON().content?.[0]?.content ?? [];

describe('"[[" document menu', () => {
  it('opens inside a block with its texts, and asks with the query after the last "[["', async () => {
    const { editor, candidates } = makeEditor('<p>see [[old]] and</p>');
    typeText(editor, ' [[pro');
    await settle();
    const menu = openDocumentLinkMenu()!;
    expect(menu.querySelector('.slash-menu-heading')?.textContent).toBe(DOCUMENT_MENU_HEADING);
    expect(menu.querySelector('.slash-menu-hint')?.textContent).toBe(DOCUMENT_MENU_HINT);
    expect(rows()).toEqual(['📄 Project Plan']);
    expect(candidates).toHaveBeenLastCalledWith('pro');
  });

  it('keeps spaces in the query; "]" closes it', async () => {
    const { editor, candidates } = makeEditor();
    typeText(editor, '[[meeting no');
    await settle();
    expect(candidates).toHaveBeenLastCalledWith('meeting no');
    expect(rows()).toEqual(['📄 Meeting notes']);
    typeText(editor, ']');
    await settle();
    expect(openDocumentLinkMenu()).toBeNull();
  });

  it('shows "No documents found" and leaves Enter to the editor', async () => {
    const { editor } = makeEditor();
    typeText(editor, 'x [[nothing like it');
    await settle();
    expect(openDocumentLinkMenu()?.textContent).toContain(DOCUMENT_MENU_EMPTY);
    pressKey(editor, 'Enter');
    expect(editor.getJSON().content?.map((block) => block.type)).toEqual(['paragraph', 'paragraph']);
  });

  it('Enter replaces "[[" and the query by the chosen link and a space; arrows wrap', async () => {
    const { editor } = makeEditor('<p>Go to</p>');
    typeText(editor, ' [[');
    await settle();
    expect(rows()).toHaveLength(4);
    pressKey(editor, 'ArrowUp');
    expect(openDocumentLinkMenu()?.querySelector('.is-selected')?.textContent).toBe('📄 Untitled');
    pressKey(editor, 'ArrowDown');
    pressKey(editor, 'ArrowDown');
    expect(pressKey(editor, 'Enter')).toBe(true);
    await settle();
    expect(paragraph(editor)).toEqual([
      { type: 'text', text: 'Go to ' },
      { type: 'documentLink', attrs: { documentId: 'doc_2', documentTitle: 'Meeting notes' } },
      { type: 'text', text: ' ' },
    ]);
    expect(openDocumentLinkMenu()).toBeNull();
    const shown = editor.view.dom.querySelector('.document-link');
    expect(shown?.textContent).toBe('📄 Meeting notes');
  });

  it('Escape closes and leaves the text', async () => {
    const { editor } = makeEditor();
    typeText(editor, '[[pro');
    await settle();
    expect(pressKey(editor, 'Escape')).toBe(true);
    await settle();
    expect(openDocumentLinkMenu()).toBeNull();
    expect(editor.getText()).toBe('[[pro');
  });

  it('titles are text, in the menu and in the document', async () => {
    const { editor } = makeEditor();
    typeText(editor, '[[img');
    await settle();
    expect(rows()).toEqual(['📄 <img src=x onerror="window.hit=1">']);
    expect(openDocumentLinkMenu()!.querySelector('img')).toBeNull();
    pressKey(editor, 'Enter');
    await settle();
    expect(editor.view.dom.querySelector('img[onerror], img[src="x"]')).toBeNull();
    expect((window as { hit?: number }).hit).toBeUndefined();
    expect(editor.view.dom.querySelector('.document-link')?.textContent).toBe('📄 <img src=x onerror="window.hit=1">');
  });

  it('a link without a title shows "Untitled"', () => {
    const { editor } = makeEditor('<p><span data-type="document-link" data-document-id="doc_9" data-document-title=""></span></p>');
    expect(editor.view.dom.querySelector('.document-link')?.textContent).toBe('📄 Untitled');
  });

  it('never opens in code', async () => {
    const { editor } = makeEditor('<pre><code>x </code></pre>');
    editor.commands.setTextSelection(3);
    typeText(editor, '[[pro');
    await settle();
    expect(openDocumentLinkMenu()).toBeNull();
  });

  it('the slash row "Link to Document" opens it', async () => {
    const element = document.createElement('div');
    document.body.append(element);
    const editor = createDocumentEditor({ ydoc: new Y.Doc(), element, documentLinks: { candidates: async (q) => filterLinkCandidates(DOCS, q, null) } });
    made.push(editor);
    editor.commands.focus('end');
    typeText(editor, '/link');
    await settle();
    expect(openSlashMenu()?.querySelector('.is-selected .slash-menu-title')?.textContent).toBe('Link to Document');
    pressKey(editor, 'Enter');
    await settle();
    expect(editor.getText()).toBe('[[');
    expect(rows()).toHaveLength(4);
  });
});
