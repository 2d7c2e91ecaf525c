// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { AppRoutes } from './AppRoutes';
import { OpenFileListener } from '../desktop/OpenFileListener';
import { setBridgeAccess, type BridgeAccess } from '../desktop/bridgeAccess';
import { LibraryContext, UNAVAILABLE_LIBRARY, type Library } from '../library/library';
import { GlobalErrorBoundary } from '../errors/ErrorBoundaries';
import { AuthProvider } from '../account/AuthProvider';
import { AuthService } from '../../cloud/auth-service';
import { ApiClient } from '../../cloud/api-client';
import { createStorageAccess } from '../../data/storage';
import { MemoryStorage } from '../../data/testing/memory-storage';

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }));
vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), toasts), Toaster: () => null }));

let currentPath = '';
let currentSearch = '';
function LocationProbe() {
  const location = useLocation();
  currentPath = location.pathname;
  currentSearch = location.search;
  return null;
}

// A signed-out account session over its own empty storage.
function signedOutAuth(): AuthService {
  const storage = createStorageAccess(() => new MemoryStorage());
  return new AuthService({ storage, api: new ApiClient({ baseUrl: 'http://api.test', storage }), locks: null, events: new EventTarget() });
}

function renderAt(entry: string | { pathname: string; state?: unknown }, library: Library = UNAVAILABLE_LIBRARY) {
  return render(
    <AuthProvider service={signedOutAuth()}>
      <LibraryContext.Provider value={library}>
        <MemoryRouter initialEntries={[entry]}>
          <OpenFileListener />
          <LocationProbe />
          <AppRoutes />
        </MemoryRouter>
      </LibraryContext.Provider>
    </AuthProvider>,
  );
}

// The document context lists a created document; the fake lists it from the start.
const listed = (id: string) => ({ id, title: id, type: 'markdown' as const, folderId: null, createdAt: new Date(), updatedAt: new Date() });

function fakeLibrary(over: Partial<Library> = {}): Library {
  return {
    ...UNAVAILABLE_LIBRARY,
    error: null,
    workspace: { id: 'ws_1', name: 'My Workspace', icon: '📝' },
    createDocument: vi.fn(async () => ({ id: 'doc_new' })),
    ...over,
  };
}

beforeEach(() => {
  Object.values(toasts).forEach((fn) => fn.mockReset());
});
afterEach(() => {
  cleanup();
});

describe('route table', () => {
  it.each(['/dashboard', '/dashboard/anything/deeper', '/', '/index.html'])('%s lands on /workspace', async (path) => {
    renderAt(path);
    await waitFor(() => expect(currentPath).toBe('/workspace'));
    expect(await screen.findByRole('heading', { name: 'Your Workspace' })).toBeTruthy();
  });

  it('shows the not-found page for an unknown path, not the workspace', () => {
    renderAt('/no/such/page');
    expect(screen.getByRole('heading', { name: 'Oops! Page not found' })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Return to Home' }).getAttribute('href')).toBe('/');
    expect(screen.queryByText('Your Workspace')).toBeNull();
  });

  it('shows an unknown document view as not found', () => {
    renderAt('/workspace/doc/doc_1/banana', fakeLibrary({ documents: [] }));
    expect(screen.getByRole('heading', { name: 'Oops! Page not found' })).toBeTruthy();
  });

  it('/studio2 opens the mind-map studio on its own session', async () => {
    // The canvas measures itself; jsdom has no layout to observe.
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    try {
      renderAt('/studio2');
      expect(await screen.findByTestId('mindmap-studio', {}, { timeout: 15_000 })).toBeTruthy();
      expect(await screen.findByText('Central Idea', {}, { timeout: 15_000 })).toBeTruthy();
      expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
      expect(screen.queryByRole('heading', { name: 'Mindmap Studio is not available yet' })).toBeNull();
    } finally {
      // Unmount first: the canvas still observes its size until it is gone.
      cleanup();
      vi.unstubAllGlobals();
    }
  });

  it.each(['/flow', '/workspace/ws_1/flow'])('%s opens the flow studio with a first flow', async (path) => {
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    try {
      renderAt(path);
      expect(await screen.findByTestId('flow-studio', {}, { timeout: 15_000 })).toBeTruthy();
      expect(await screen.findByRole('button', { name: /My First Flow/ }, { timeout: 15_000 })).toBeTruthy();
      expect(screen.queryByRole('heading', { name: 'Flow Studio is not available yet' })).toBeNull();
    } finally {
      cleanup();
      vi.unstubAllGlobals();
      localStorage.clear();
    }
  });

  it('the presenter of an unknown deck returns to /workspace; its editor says it was not found', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    try {
      renderAt('/presentation/p1/present');
      await waitFor(() => expect(currentPath).toBe('/workspace'), { timeout: 15_000 });
      expect(errors).toHaveBeenCalledWith('❌ Presentation not found:', 'p1');
      cleanup();
      renderAt('/presentation/p1/edit');
      expect(await screen.findByText('Presentation not found', {}, { timeout: 15_000 })).toBeTruthy();
    } finally {
      errors.mockRestore();
    }
  });

  it.each([
    ['/login', 'Welcome back'],
    ['/signup', 'Create your account'],
    ['/forgot-password', 'Reset your password'],
  ])('%s shows the account page', async (path, heading) => {
    renderAt(path);
    expect(await screen.findByRole('heading', { name: heading })).toBeTruthy();
  });

  it.each([
    ['/invite/tok_abcdefghijklmnopqrstu', '/login', '?docInvite=tok_abcdefghijklmnopqrstu'],
    ['/workspace-invite/tok_abcdefghijklmnopqrstu', '/login', '?invite=tok_abcdefghijklmnopqrstu'],
    // Not an invitation token: nothing of it is carried along.
    ['/invite/abc', '/login', ''],
  ])('%s opened signed out goes to %s%s', async (path, pathname, search) => {
    renderAt(path);
    await waitFor(() => expect(currentPath).toBe(pathname));
    expect(currentSearch).toBe(search);
    expect(await screen.findByRole('heading', { name: 'Welcome back' })).toBeTruthy();
  });

  it.each([
    ['/terms', 'Terms of use'],
    ['/privacy', 'Privacy'],
    ['/ai-policy', 'AI policy'],
    ['/install', 'Install Quorvel'],
    ['/docs', 'Getting started'],
  ])('%s is a static page in the shared layout', (path, heading) => {
    renderAt(path);
    expect(screen.getByRole('heading', { level: 1, name: heading })).toBeTruthy();
    expect(screen.getByRole('navigation', { name: 'Legal' })).toBeTruthy();
  });

  it('sends an unknown document id back to /workspace once the library is loaded', async () => {
    renderAt('/workspace/doc/doc_missing/edit', fakeLibrary({ documents: [] }));
    await waitFor(() => expect(currentPath).toBe('/workspace'));
  });
});

describe('preview page', () => {
  const payload = { path: '/home/u/notes.md', name: 'notes', content: '# Notes\n\n<script>window.__ran = true</script>\n\n| a | b |\n|---|---|\n| 1 | 2 |' };

  it('shows the empty state without navigation state', () => {
    renderAt('/preview');
    expect(screen.getByRole('heading', { name: 'No file to preview' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Go to Workspace' }));
    expect(currentPath).toBe('/workspace');
  });

  it('renders the Markdown through the sanitiser, with header and badge', () => {
    renderAt({ pathname: '/preview', state: payload });
    expect(screen.getByRole('heading', { name: 'notes' })).toBeTruthy();
    expect(screen.getByText('Preview')).toBeTruthy();
    const body = screen.getByTestId('preview-content');
    expect(body.querySelector('h1')?.textContent).toBe('Notes');
    expect(body.querySelectorAll('td')).toHaveLength(2);
    expect(body.innerHTML).not.toContain('<script');
    expect((window as unknown as { __ran?: boolean }).__ran).toBeUndefined();
  });

  it('strips event handlers and script URLs from raw HTML in the file', () => {
    const hostile = '<img src="x" onerror="window.__ran=1"><a href="javascript:alert(1)">x</a><iframe src="https://evil.example"></iframe>';
    renderAt({ pathname: '/preview', state: { path: '/t.md', name: 't', content: hostile } });
    const html = screen.getByTestId('preview-content').innerHTML;
    expect(html).not.toMatch(/onerror|javascript:|<iframe/i);
  });

  it('imports through createDocument and opens the editor route', async () => {
    let finish!: (v: { id: string }) => void;
    const createDocument = vi.fn(() => new Promise<{ id: string }>((resolve) => (finish = resolve)));
    renderAt({ pathname: '/preview', state: payload }, fakeLibrary({ createDocument, documents: [listed('doc_42')] }));
    fireEvent.click(screen.getByRole('button', { name: 'Import to Workspace' }));
    const busy = await screen.findByRole('button', { name: 'Importing...' });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    await act(async () => finish({ id: 'doc_42' }));
    expect(createDocument).toHaveBeenCalledWith('markdown', 'notes', payload.content);
    expect(toasts.success).toHaveBeenCalledWith('"notes" imported to workspace');
    await waitFor(() => expect(currentPath).toBe('/workspace/doc/doc_42/edit'));
  });

  it('imports empty content as an empty document', async () => {
    const createDocument = vi.fn(async () => ({ id: 'doc_empty' }));
    renderAt({ pathname: '/preview', state: { path: '/tmp/empty.md', name: 'empty', content: '' } }, fakeLibrary({ createDocument, documents: [listed('doc_empty')] }));
    expect(screen.getByTestId('preview-content').innerHTML).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Import to Workspace' }));
    await waitFor(() => expect(currentPath).toBe('/workspace/doc/doc_empty/edit'));
    expect(createDocument).toHaveBeenCalledWith('markdown', 'empty', '');
  });

  it('keeps the preview open with an error notice when the import fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const createDocument = vi.fn(async () => {
      throw new Error('quota exceeded');
    });
    renderAt({ pathname: '/preview', state: payload }, fakeLibrary({ createDocument }));
    fireEvent.click(screen.getByRole('button', { name: 'Import to Workspace' }));
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith('Failed to import document'));
    expect(error).toHaveBeenCalledWith('Failed to import:', expect.any(Error));
    expect(currentPath).toBe('/preview');
    expect(screen.getByRole('button', { name: 'Import to Workspace' })).toBeTruthy();
    error.mockRestore();
  });
});

describe('open-file listener', () => {
  it('navigates to the preview from any page with the payload as state', async () => {
    let deliver: ((p: unknown) => void) | null = null;
    const unlisten = vi.fn();
    const restore = setBridgeAccess({
      hasBridge: () => true,
      isDesktopMode: () => false,
      invoke: () => Promise.reject(new Error('no commands')),
      listen: async (event, handler) => {
        expect(event).toBe('open-file');
        deliver = handler as (p: unknown) => void;
        return unlisten;
      },
    } satisfies BridgeAccess);
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const view = renderAt('/settings-that-does-not-exist');
    await waitFor(() => expect(deliver).not.toBeNull());
    act(() => deliver!({ path: '/tmp/a.md', name: 'a', content: '## Hello' }));
    await waitFor(() => expect(currentPath).toBe('/preview'));
    expect(screen.getByRole('heading', { name: 'a' })).toBeTruthy();
    expect(log).toHaveBeenCalledWith(expect.any(String), 'a');
    view.unmount();
    expect(unlisten).toHaveBeenCalled();
    restore();
    log.mockRestore();
  });

  it('swallows a failed subscription in a browser without any message', async () => {
    const error = vi.spyOn(console, 'error');
    const warn = vi.spyOn(console, 'warn');
    renderAt('/home');
    await act(async () => {});
    expect(error).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { level: 1 })).toBeTruthy();
  });
});

describe('global error boundary', () => {
  it('replaces a crashed tree and renders it again on "Try Again"', () => {
    let fail = true;
    function Fragile() {
      if (fail) throw new Error('boom');
      return <p>recovered</p>;
    }
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <GlobalErrorBoundary>
        <Fragile />
      </GlobalErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'Something went wrong' })).toBeTruthy();
    expect(error.mock.calls.some((c) => c[0] === '🚨 [GlobalErrorBoundary] Uncaught error:')).toBe(true);
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try Again' }));
    expect(screen.getByText('recovered')).toBeTruthy();
    error.mockRestore();
  });
});
