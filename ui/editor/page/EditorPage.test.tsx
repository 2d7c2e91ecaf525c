// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, renderHook, screen, waitFor } from '@testing-library/react';
import * as Y from 'yjs';
import type { YjsDocumentState } from '../../data/collab';

const state: { current: Partial<YjsDocumentState> } = { current: {} };
vi.mock('../../data/collab', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../data/collab')>();
  return {
    ...actual,
    useYjsDocument: () => ({ ydoc: null, status: 'initializing', online: true, websocketProvider: null, syncStatus: { local: 'loading', cloud: 'disconnected' }, error: null, retry: () => {}, ...state.current }),
  };
});

// The document context as the editor page sees it; null renders the page without one.
const library: { current: { localLoaded: boolean; getDocument: (id: string) => Promise<unknown> } | null } = { current: null };
vi.mock('../../data/documents/DocumentDataProvider', () => ({ useOptionalDocumentData: () => library.current }));

const { EditorPage, LOADING_DOCUMENT, INITIALIZING_STORAGE } = await import('./EditorPage');
const { useDocumentEditor } = await import('./useDocumentEditor');

afterEach(() => {
  cleanup();
  state.current = {};
  library.current = null;
});

describe('editor page', () => {
  it('shows the storage loading texts until the collaborative document exists', () => {
    render(<EditorPage documentId="doc_1" />);
    expect(screen.getByText(LOADING_DOCUMENT)).toBeTruthy();
    expect(screen.getByText(INITIALIZING_STORAGE)).toBeTruthy();
  });

  it('mounts the editor with the stored content and the read-only bar when locked', async () => {
    const ydoc = new Y.Doc();
    ydoc.getText('_init_markdown').insert(0, '<h2>Welcome</h2><p>Stored text</p>');
    state.current = { ydoc, syncStatus: { local: 'loaded', cloud: 'disconnected' } };
    const { container } = render(<EditorPage documentId="doc_1" readOnly={{ role: 'viewer' }} />);
    await waitFor(() => expect(container.querySelector('.ProseMirror')?.textContent).toContain('Stored text'));
    expect(screen.getByText('View only — you have viewer access to this document.')).toBeTruthy();
    expect(container.querySelector('.ProseMirror')!.getAttribute('contenteditable')).toBe('false');
    expect(ydoc.getText('_init_markdown').toString()).toBe('');
    expect(container.querySelector('h2')!.id).toBe('welcome');
    expect(screen.queryByRole('toolbar', { name: 'Insert blocks' })).toBeNull();
  });

  it('binds the editor only after the library has opened the document, so its hand-over is taken', async () => {
    const ydoc = new Y.Doc();
    state.current = { ydoc, syncStatus: { local: 'loaded', cloud: 'disconnected' } };
    const opened: string[] = [];
    let finishOpening = () => {};
    library.current = {
      localLoaded: true,
      getDocument: (id) => {
        opened.push(id);
        return new Promise((resolve) => {
          finishOpening = () => {
            // What hydration does for a record with Markdown and no state.
            ydoc.getText('_init_markdown').insert(0, '<h1>Stored heading</h1><p>Stored body</p>');
            resolve({ id });
          };
        });
      },
    };
    const { container, rerender } = render(<EditorPage documentId="doc_4" />);
    await waitFor(() => expect(opened).toEqual(['doc_4']));
    expect(screen.getByText(LOADING_DOCUMENT)).toBeTruthy();
    expect(container.querySelector('.ProseMirror')).toBeNull();
    act(() => finishOpening());
    await waitFor(() => expect(container.querySelector('.ProseMirror h1')?.textContent).toBe('Stored heading'));
    expect(ydoc.getText('_init_markdown').toString()).toBe('');
    rerender(<EditorPage documentId="doc_4" />);
    expect(opened).toEqual(['doc_4']);
  });

  it('waits for the library list before opening, and still binds when opening fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    state.current = { ydoc: new Y.Doc(), syncStatus: { local: 'loaded', cloud: 'disconnected' } };
    const getDocument = vi.fn(() => Promise.reject(new Error('library down')));
    library.current = { localLoaded: false, getDocument };
    const { container, rerender } = render(<EditorPage documentId="doc_5" />);
    expect(getDocument).not.toHaveBeenCalled();
    library.current = { localLoaded: true, getDocument };
    rerender(<EditorPage documentId="doc_5" />);
    await waitFor(() => expect(container.querySelector('.ProseMirror')).not.toBeNull());
    expect(getDocument).toHaveBeenCalledTimes(1);
  });

  it('offers the insert toolbar once the editor exists and the document is editable', async () => {
    state.current = { ydoc: new Y.Doc(), syncStatus: { local: 'loaded', cloud: 'disconnected' } };
    const { container } = render(<EditorPage documentId="doc_3" />);
    await waitFor(() => expect(container.querySelector('.ProseMirror')).not.toBeNull());
    const toolbar = await screen.findByRole('toolbar', { name: 'Insert blocks' });
    expect(toolbar.querySelector('[aria-label="Insert chart"]')).not.toBeNull();
  });
});

describe('useDocumentEditor', () => {
  it('keeps one editor while its element moves between panes, and rebuilds for a new document', async () => {
    const first = new Y.Doc();
    const { result, rerender } = renderHook((props: { ydoc: Y.Doc }) => useDocumentEditor({ documentId: 'doc_2', ydoc: props.ydoc, localLoaded: true, editable: true }), { initialProps: { ydoc: first } });
    await waitFor(() => expect(result.current.editor).not.toBeNull());
    const editor = result.current.editor!;
    const paneA = document.createElement('div');
    const paneB = document.createElement('div');
    paneA.append(result.current.element!);
    act(() => {
      editor.commands.setContent('<p>typed</p>');
    });
    paneB.append(result.current.element!);
    expect(paneA.childElementCount).toBe(0);
    expect(result.current.editor).toBe(editor);
    expect(paneB.querySelector('.ProseMirror')!.textContent).toBe('typed');
    expect(first.getXmlFragment('content').length).toBeGreaterThan(0);
    rerender({ ydoc: new Y.Doc() });
    await waitFor(() => expect(result.current.editor).not.toBe(editor));
    expect(editor.isDestroyed).toBe(true);
  });
});
