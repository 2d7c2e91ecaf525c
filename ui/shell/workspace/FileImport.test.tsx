// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { toast } from 'sonner';
import { DocumentDataContext, type DocumentDataValue } from '../../data/documents/DocumentDataProvider';
import type { DocumentView } from '../../data/records';
import { DropImport, ImportButton } from './FileImport';

vi.mock('sonner', () => ({
  toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), warning: vi.fn(), info: vi.fn() }),
  Toaster: () => null,
}));

let created: [string, string, string | undefined][];
let location = '';

function Where() {
  location = useLocation().pathname;
  return null;
}

function renderImport() {
  const data = {
    documents: [] as DocumentView[],
    createDocument: vi.fn(async (type: string, title: string, content?: string) => {
      created.push([type, title, content]);
      return { id: `doc_${created.length}` } as DocumentView;
    }),
    refreshDocuments: vi.fn(async () => {}),
    updateDocument: vi.fn(async () => {}),
  } as unknown as DocumentDataValue;
  return render(
    <DocumentDataContext.Provider value={data}>
      <MemoryRouter initialEntries={['/workspace']}>
        <ImportButton />
        <DropImport />
        <div className="ProseMirror" data-testid="editor" />
        <div data-testid="elsewhere" />
        <Where />
      </MemoryRouter>
    </DocumentDataContext.Provider>,
  );
}

function dragEvent(type: string, types: string[], files: File[] = []): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { types, files, dropEffect: 'none' } });
  return event;
}

beforeEach(() => {
  created = [];
  sessionStorage.clear();
  vi.clearAllMocks();
});
afterEach(cleanup);

describe('Import button', () => {
  it('opens its picker when asked by event and says so', () => {
    renderImport();
    const click = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => {});
    const detail = { handled: false };
    window.dispatchEvent(new CustomEvent('quorvel:open-import-picker', { detail }));
    expect(detail.handled).toBe(true);
    expect(click).toHaveBeenCalledTimes(1);
    click.mockRestore();
  });

  it('imports a file handed over by the "importFile" event and opens it', async () => {
    renderImport();
    const file = new File(['# Hello'], 'Hello.md', { type: 'text/markdown' });
    act(() => void window.dispatchEvent(new CustomEvent('importFile', { detail: { file } })));
    expect(await screen.findByText('Importing...')).toBeTruthy();
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Imported 1 document', {}));
    expect(created).toEqual([['markdown', 'Hello', '# Hello']]);
    expect(location).toBe('/workspace/doc/doc_1/edit');
    expect(await screen.findByText('Import')).toBeTruthy();
  });

  it('refuses a guest viewing a shared document', async () => {
    sessionStorage.setItem('share_token', 't');
    renderImport();
    act(() => void window.dispatchEvent(new CustomEvent('importFile', { detail: { file: new File(['x'], 'a.md') } })));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Sign in to import documents', { description: 'You are viewing a shared document as a guest.' }));
    expect(created).toEqual([]);
  });
});

describe('drop overlay', () => {
  it('shows for file drags only and goes away on leave, drop and blur', () => {
    renderImport();
    act(() => void window.dispatchEvent(dragEvent('dragenter', ['text/plain'])));
    expect(screen.queryByText('Drop files to import')).toBeNull();
    act(() => void window.dispatchEvent(dragEvent('dragenter', ['Files'])));
    act(() => void window.dispatchEvent(dragEvent('dragenter', ['Files'])));
    expect(screen.getByText('Drop files to import')).toBeTruthy();
    expect(screen.getByText('Word & Excel files are automatically converted to Markdown')).toBeTruthy();
    act(() => void window.dispatchEvent(dragEvent('dragleave', ['Files'])));
    expect(screen.getByText('Drop files to import')).toBeTruthy();
    act(() => void window.dispatchEvent(dragEvent('dragleave', ['Files'])));
    expect(screen.queryByText('Drop files to import')).toBeNull();
    // A drag that left the window without a leave event must not keep the overlay.
    act(() => void window.dispatchEvent(dragEvent('dragenter', ['Files'])));
    act(() => void window.dispatchEvent(new Event('blur')));
    expect(screen.queryByText('Drop files to import')).toBeNull();
  });

  it('leaves drops on the editor to the editor and imports the others', async () => {
    renderImport();
    const file = new File(['dropped'], 'dropped.md');
    const onEditor = dragEvent('drop', ['Files'], [file]);
    act(() => void screen.getByTestId('editor').dispatchEvent(onEditor));
    expect(onEditor.defaultPrevented).toBe(false);
    const elsewhere = dragEvent('drop', ['Files'], [file]);
    act(() => void screen.getByTestId('elsewhere').dispatchEvent(elsewhere));
    expect(elsewhere.defaultPrevented).toBe(true);
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('Imported 1 document', {}));
    expect(created).toEqual([['markdown', 'dropped', 'dropped']]);
    expect(location).toBe('/workspace');
  });
});
