// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { toast } from 'sonner';
import { MemoryRouter } from 'react-router-dom';
import { LibraryContext, UNAVAILABLE_LIBRARY, type Library } from '../library/library';
import { EditorErrorBoundary, SidebarErrorBoundary } from '../errors/ErrorBoundaries';
import { WorkspacePage } from './WorkspacePage';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn() }), Toaster: () => null }));

afterEach(cleanup);

const library: Library = {
  ...UNAVAILABLE_LIBRARY,
  error: null,
  workspace: { id: 'ws_1', name: 'Research', icon: '🔬' },
  folders: [{ id: 'fld_1', name: 'Getting Started', icon: '📁', parentId: null, position: 0 }],
  documents: [
    { id: 'doc_a', title: 'Zeta', type: 'markdown', folderId: 'fld_1', createdAt: new Date(1), updatedAt: new Date(5) },
    { id: 'doc_b', title: 'Alpha', type: 'mindmap', folderId: null, createdAt: new Date(2), updatedAt: new Date(3) },
  ],
};

function renderPage(width: number, path = '/workspace', value: Library = library) {
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: width });
  return render(
    <LibraryContext.Provider value={value}>
      <MemoryRouter initialEntries={[path]}>
        <WorkspacePage />
      </MemoryRouter>
    </LibraryContext.Provider>,
  );
}

describe('workspace page', () => {
  it.each([
    [1023, true],
    [1024, false],
  ])('at %i px wide the sidebar starts collapsed: %s', (width, collapsed) => {
    const { container } = renderPage(width);
    expect(container.querySelector('.ws-layout')!.hasAttribute('data-sidebar-collapsed')).toBe(collapsed);
    expect(screen.getByRole('button', { name: collapsed ? 'Expand sidebar' : 'Collapse sidebar' })).toBeTruthy();
  });

  it('shows the home view with chips for all, Unfiled and each top-level folder', () => {
    renderPage(1400);
    expect(screen.getByRole('heading', { name: 'Your Workspace' })).toBeTruthy();
    const chips = screen.getAllByRole('tab').map((t) => t.textContent);
    expect(chips).toEqual(['All2', 'Unfiled1', '📁Getting Started1']);
    fireEvent.click(screen.getByRole('tab', { name: /Unfiled/ }));
    expect(within(screen.getByRole('list', { name: 'Documents' })).getAllByRole('listitem').map((li) => li.querySelector('.doc-title')!.textContent)).toEqual(['Alpha']);
  });

  it('offers the featured collections with Markdown templates as filters of the template cards', () => {
    renderPage(1400);
    const section = screen.getByRole('region', { name: 'Start something new' });
    const cards = () => within(section).getAllByRole('button').filter((b) => b.classList.contains('start-tile')).map((b) => b.querySelector('.start-label')!.textContent);
    const filters = within(section).getByRole('group', { name: 'Template collections' });
    expect(within(filters).getAllByRole('button').map((b) => b.textContent)).toEqual(['All templates', '🚀Getting Started', '⚡Productivity', '💼Business']);
    // The three blank-document tiles, then the catalogue's first nine Markdown templates.
    expect(cards()).toHaveLength(12);
    fireEvent.click(within(filters).getByRole('button', { name: /Business/ }));
    expect(cards().slice(3)).toEqual(['OKR Template', 'SWOT Analysis', 'Competitive Analysis']);
    fireEvent.click(within(filters).getByRole('button', { name: 'All templates' }));
    expect(cards()).toHaveLength(12);
  });

  it('shows the open document view inside the editor boundary', () => {
    renderPage(1400, '/workspace/doc/doc_a/edit');
    expect(screen.getByRole('heading', { name: 'The editor is not available yet' })).toBeTruthy();
    expect(screen.getByText('Zeta')).toBeTruthy();
  });
});

describe('blank-document actions of the home page', () => {
  const tile = (label: string) => screen.getAllByRole('button').find((b) => b.classList.contains('start-tile') && b.querySelector('.start-label')!.textContent === label)!;

  it('create at once in a workspace, without a dialog', async () => {
    const createDocument = vi.fn(async () => ({ id: 'doc_new' }));
    renderPage(1400, '/workspace', { ...library, createDocument });
    fireEvent.click(tile('Document'));
    await waitFor(() => expect(createDocument).toHaveBeenCalledWith('markdown', 'Untitled Document', '# Untitled Document\n\n', null));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each(['Document', 'Mind Map', 'Presentation'])('without a workspace, "%s" opens the "New Document" dialog, which keeps open on failure', async (label) => {
    const createDocument = vi.fn(async () => Promise.reject(new Error('No workspace to create in')));
    renderPage(1400, '/workspace', { ...library, workspace: null, documents: [], folders: [], createDocument });
    fireEvent.click(tile(label));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('New Document')).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText('Document name (optional)'), { target: { value: 'Draft' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create Document' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('No workspace to create in'));
    expect(createDocument).toHaveBeenCalledWith('markdown', 'Draft', '# Draft\n\n', null);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});

describe('editor and sidebar boundaries', () => {
  function Broken(): never {
    throw new Error('render failed');
  }

  it('editor boundary logs the document id and offers its actions', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <EditorErrorBoundary documentId="doc_x">
        <Broken />
      </EditorErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'Editor Error' })).toBeTruthy();
    expect(screen.getByText("The editor encountered an error and couldn't load properly.")).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Reload Editor' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Back to Workspace' })).toBeTruthy();
    expect(screen.getByText('Tip: Try refreshing the page or selecting a different document.')).toBeTruthy();
    expect(error.mock.calls.some((c) => c[0] === '🚨 [EditorErrorBoundary] Editor error:' && c[1] === 'doc_x')).toBe(true);
    error.mockRestore();
  });

  it('sidebar boundary keeps the rest of the page and reloads the sidebar', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    let broken = true;
    function Sidebar() {
      if (broken) throw new Error('sidebar failed');
      return <p>folders</p>;
    }
    render(
      <>
        <SidebarErrorBoundary>
          <Sidebar />
        </SidebarErrorBoundary>
        <p>main area</p>
      </>,
    );
    expect(screen.getByText('Sidebar Error')).toBeTruthy();
    expect(screen.getByText('main area')).toBeTruthy();
    broken = false;
    fireEvent.click(screen.getByRole('button', { name: 'Reload Sidebar' }));
    expect(screen.getByText('folders')).toBeTruthy();
    error.mockRestore();
  });
});
