// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { EditorContextMenu, contextEntries } from './EditorContextMenu';
import { pasteText, runBasic, runLink, type ClipboardAccess, type ContextMenuDialogs } from './contextActions';

Range.prototype.getClientRects ??= () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();

const makeEditor = setupTestEditors({ attached: true });
afterEach(cleanup);

const dialogs = (): ContextMenuDialogs & Record<string, ReturnType<typeof vi.fn>> => ({
  openLinkDialog: vi.fn(),
  openTableDialog: vi.fn(),
  openDiagramMenu: vi.fn(),
  openImageDialog: vi.fn(),
});
const notifier = () => ({ success: vi.fn(), error: vi.fn() });

function editorWith(html: string, editable = true): Editor {
  const editor = makeEditor({ editable });
  editor.commands.setContent(html);
  return editor;
}
const blocks = (editor: Editor) => editor.getJSON().content?.map((n) => n.type);

describe('context menu clipboard actions', () => {
  it('copy writes rich HTML and text with blocks on lines, then says so', async () => {
    const editor = editorWith('<p><strong>one</strong></p><p>two</p>');
    editor.commands.selectAll();
    const write = vi.fn(async () => {});
    const notify = notifier();
    await runBasic(editor, 'copy', { write }, notify);
    const [html, text] = write.mock.calls[0] as unknown as [string, string];
    expect(html).toContain('<strong>one</strong>');
    expect(text).toBe('one\ntwo');
    expect(notify.success).toHaveBeenCalledWith('Copied', 'Text copied to clipboard');
  });

  it('falls back to plain text, then to the platform command; cut removes the text', async () => {
    const editor = editorWith('<p>hello world</p>');
    editor.commands.setTextSelection({ from: 1, to: 6 });
    const writeText = vi.fn(async () => {});
    const notify = notifier();
    await runBasic(editor, 'cut', { write: async () => Promise.reject(new Error('denied')), writeText }, notify);
    expect(writeText).toHaveBeenCalledWith('hello');
    expect(editor.getText()).toBe(' world');
    expect(notify.success).toHaveBeenCalledWith('Cut', 'Text cut to clipboard');

    editor.commands.setTextSelection({ from: 1, to: 3 });
    const execCommand = vi.fn(() => true);
    await runBasic(editor, 'copy', { writeText: () => Promise.reject(new Error('denied')), execCommand }, notify);
    expect(execCommand).toHaveBeenCalledWith('copy');
  });

  it.each([
    ['# Title', ['heading']],
    ['1. first\n2. second', ['orderedList']],
    ['```\ncode\n```', ['codeBlock']],
    ['just a sentence', ['paragraph']],
  ])('paste of %j', (text, expected) => {
    const editor = editorWith('<p></p>');
    pasteText(editor, text);
    expect(blocks(editor)?.filter((t) => t !== 'paragraph' || expected.includes('paragraph'))).toEqual(expected);
  });

  it('pasted Markdown with raw HTML is cleaned', () => {
    const editor = editorWith('<p></p>');
    pasteText(editor, '# Hi\n\n<img src=x onerror="window.pwned=1"><a href="javascript:alert(1)">x</a>');
    expect(editor.view.dom.querySelector('[onerror]')).toBeNull();
    expect(editor.view.dom.querySelector('a[href^="javascript"]')).toBeNull();
    expect((window as { pwned?: number }).pwned).toBeUndefined();
  });

  it('a refused clipboard read says "Paste failed"', async () => {
    const editor = editorWith('<p>x</p>');
    const notify = notifier();
    await runBasic(editor, 'paste', { readText: () => Promise.reject(new Error('denied')) }, notify);
    expect(notify.error).toHaveBeenCalledWith('Paste failed', 'Please use Ctrl+V or allow clipboard permissions');
    await runBasic(editor, 'paste', {} as ClipboardAccess, notify);
    expect(notify.error).toHaveBeenCalledTimes(2);
  });
});

describe('context menu link actions', () => {
  it.each([
    ['example.com/a', 'https://example.com/a'],
    ['#section', '#section'],
    ['/workspace', '/workspace'],
  ])('open %j → %j', async (href, opened) => {
    const editor = editorWith(`<p><a href="${href}">x</a></p>`);
    const open = vi.fn();
    await runLink(editor, 'open', { href, pos: 1 }, dialogs(), {}, open);
    expect(open).toHaveBeenCalledWith(opened);
  });

  it('edit selects the whole link and opens the dialog; unlink removes it', async () => {
    const editor = editorWith('<p>a <a href="https://x.example">the link</a> b</p>');
    const d = dialogs();
    await runLink(editor, 'edit', { href: 'https://x.example', pos: 5 }, d);
    expect(editor.state.doc.textBetween(editor.state.selection.from, editor.state.selection.to)).toBe('the link');
    expect(d.openLinkDialog).toHaveBeenCalled();
    await runLink(editor, 'unlink', { href: 'https://x.example', pos: 5 }, d);
    expect(editor.view.dom.querySelector('a')).toBeNull();
  });
});

describe('context menu', () => {
  it('a read-only editor offers copying and links only', () => {
    const groups = contextEntries(false, true, true, dialogs()).map((g) => g.map((e) => `${e.group}:${e.action}`));
    expect(groups).toEqual([['link:open', 'link:copy'], ['basic:copy']]);
    const mindmapless = contextEntries(true, false, false, dialogs()).flat().map((e) => `${e.group}:${e.action}`);
    expect(mindmapless).not.toContain('insert:mindmap');
    expect(mindmapless).toContain('basic:paste');
    expect(mindmapless).not.toContain('basic:copy');
  });

  it('opens at the pointer on a right click in the editor, not when the table menu took it; runs a row', () => {
    const editor = editorWith('<p>hello</p>');
    const d = dialogs();
    render(<EditorContextMenu editor={editor} dialogs={d} />);
    const taken = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 });
    taken.preventDefault();
    act(() => void editor.view.dom.querySelector('p')!.dispatchEvent(taken));
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => void fireEvent.contextMenu(editor.view.dom.querySelector('p')!, { clientX: 40, clientY: 60 }));
    const menu = screen.getByRole('menu');
    expect(menu.style.left).toBe('40px');
    expect(menu.style.top).toBe('60px');
    fireEvent.click(screen.getByText('Image'));
    expect(d.openImageDialog).toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => void fireEvent.contextMenu(document.body, { clientX: 1, clientY: 1 }));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
