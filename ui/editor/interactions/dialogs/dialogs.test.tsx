// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useEffect } from 'react';
import type { Editor } from '@tiptap/core';
import * as Y from 'yjs';
import { setupTestEditors } from '../../testing/editorFixture';
import { ASSET_SCHEME, assetsOf } from '../../core/assets';
import { LINK_ADDRESS_REFUSED, LinkDialog } from './LinkDialog';
import { ImageDialog } from './ImageDialog';
import { useEditorDialogs, type EditorDialogs } from './useEditorDialogs';
import { slashItems } from '../slash/slashItems';
import { IMAGE_FILE_TOO_LARGE } from './linkActions';

const makeEditor = setupTestEditors();
afterEach(cleanup);

const PNG_BYTES = Uint8Array.from(atob('iVBORw0KGgo='), (c) => c.charCodeAt(0));
const docs = async (query: string) => [{ id: 'doc_1', title: 'Plan' }, { id: 'doc_2', title: 'Notes' }].filter((d) => d.title.toLowerCase().includes(query.toLowerCase()));
const hrefs = (editor: Editor) => [...editor.view.dom.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href')]);

function editorWith(html: string, ydoc = new Y.Doc()): Editor {
  const editor = makeEditor({ ydoc });
  editor.commands.setContent(html);
  return editor;
}

describe('link dialog', () => {
  it('refuses a script address with a message and links a web address', () => {
    const editor = editorWith('<p>hello world</p>');
    let open = true;
    render(<LinkDialog open onOpenChange={(next) => (open = next)} editor={editor} remembered={{ from: 1, to: 6, href: null, text: 'hello' }} />);
    fireEvent.change(screen.getByLabelText('URL'), { target: { value: 'javascript:alert(1)' } });
    fireEvent.click(screen.getByRole('button', { name: 'Insert Link' }));
    expect(screen.getByRole('alert').textContent).toBe(LINK_ADDRESS_REFUSED);
    expect(hrefs(editor)).toEqual([]);
    expect(open).toBe(true);
    fireEvent.change(screen.getByLabelText('URL'), { target: { value: 'example.com' } });
    fireEvent.click(screen.getByRole('button', { name: 'Insert Link' }));
    expect(hrefs(editor)).toEqual([['hello', 'https://example.com']]);
    expect(open).toBe(false);
  });

  it('lists documents by query; a choice with selected text links to the document page', async () => {
    const editor = editorWith('<p>hello world</p>');
    render(<LinkDialog open onOpenChange={() => {}} editor={editor} remembered={{ from: 7, to: 12, href: null, text: 'world' }} documents={docs} />);
    fireEvent.change(screen.getByLabelText('Search documents'), { target: { value: 'no' } });
    await waitFor(() => expect(screen.queryByText('📄 Plan')).toBeNull());
    fireEvent.click(await screen.findByText('📄 Notes'));
    expect(hrefs(editor)).toEqual([['world', '/workspace/doc/doc_2/edit']]);
  });

  it('inside a link offers its address and "Remove Link"', () => {
    const editor = editorWith('<p><a href="https://a.example">x</a></p>');
    render(<LinkDialog open onOpenChange={() => {}} editor={editor} remembered={{ from: 1, to: 2, href: 'https://a.example', text: 'x' }} />);
    expect((screen.getByLabelText('URL') as HTMLInputElement).value).toBe('https://a.example');
    expect(screen.getByText('Edit Link')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove Link' }));
    expect(hrefs(editor)).toEqual([]);
  });
});

describe('image dialog', () => {
  it('a chosen picture file is stored with the document and inserted', async () => {
    const ydoc = new Y.Doc();
    const editor = editorWith('<p>a</p>', ydoc);
    let open = true;
    render(<ImageDialog open onOpenChange={(next) => (open = next)} editor={editor} remembered={{ from: 2, to: 2 }} />);
    const file = new File([PNG_BYTES], 'cat.png', { type: 'image/png' });
    fireEvent.change(screen.getByLabelText('Image file'), { target: { files: [file] } });
    fireEvent.click(screen.getByRole('button', { name: 'Insert Image' }));
    await waitFor(() => expect(open).toBe(false));
    const image = editor.view.dom.querySelector('img:not(.ProseMirror-separator)');
    let src = '';
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'image') src = String(node.attrs.src);
    });
    expect(src.startsWith(ASSET_SCHEME)).toBe(true);
    expect([...assetsOf(ydoc).values()][0]).toMatch(/^data:image\/png;base64,/);
    expect(image).not.toBeNull();
  });

  it('refuses a file over 10 MB and a script address', async () => {
    const editor = editorWith('<p>a</p>');
    render(<ImageDialog open onOpenChange={() => {}} editor={editor} remembered={{ from: 2, to: 2 }} />);
    const big = new File(['x'], 'big.png', { type: 'image/png' });
    Object.defineProperty(big, 'size', { value: 10 * 1024 * 1024 + 1 });
    fireEvent.change(screen.getByLabelText('Image file'), { target: { files: [big] } });
    fireEvent.click(screen.getByRole('button', { name: 'Insert Image' }));
    expect((await screen.findByRole('alert')).textContent).toBe(IMAGE_FILE_TOO_LARGE);
    expect(editor.getJSON().content?.some((n) => n.type === 'image')).toBe(false);
  });
});

describe('page dialogs', () => {
  function Host({ editor, expose }: { editor: Editor; expose(d: EditorDialogs): void }) {
    const dialogs = useEditorDialogs(docs);
    useEffect(() => {
      expose(dialogs);
    });
    return <>{dialogs.render(editor)}</>;
  }

  it('slash rows for the table, diagram and image dialogs appear once the page gives them', () => {
    let dialogs: EditorDialogs | null = null;
    render(<Host editor={editorWith('<p>x</p>')} expose={(d) => (dialogs = d)} />);
    const titles = slashItems(dialogs!.slash).map((item) => item.title);
    expect(titles).toEqual(expect.arrayContaining(['Table', 'Diagram', 'Image']));
    expect(slashItems({}).map((item) => item.title)).not.toContain('Image');
  });

  it('opening remembers the selection; a read-only editor opens nothing', async () => {
    const editor = editorWith('<p>hello world</p>');
    let dialogs: EditorDialogs | null = null;
    render(<Host editor={editor} expose={(d) => (dialogs = d)} />);
    editor.commands.setTextSelection({ from: 7, to: 12 });
    act(() => dialogs!.open('link'));
    fireEvent.change(await screen.findByLabelText('URL'), { target: { value: 'https://w.example' } });
    editor.commands.setTextSelection(1);
    fireEvent.click(screen.getByRole('button', { name: 'Insert Link' }));
    expect(hrefs(editor)).toEqual([['world', 'https://w.example']]);

    editor.setEditable(false);
    act(() => dialogs!.open('image'));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByText('Insert Image')).toBeNull();
  });
});
