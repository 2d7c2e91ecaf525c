// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { LibraryContext, UNAVAILABLE_LIBRARY, type Library, type LibraryDocument } from '../library/library';
import { LibraryNotices, LOCAL_ONLY_NOTICE_MS } from './LibraryNotices';
import { configureDocumentPush, documentsNeedingSync, pushDocuments, pushReport } from './syncNotice';

const toast = vi.hoisted(() => Object.assign(vi.fn(), { success: vi.fn(), error: vi.fn(), warning: vi.fn(), dismiss: vi.fn() }));
vi.mock('sonner', () => ({ toast, Toaster: () => null }));

const doc = (id: string, over: Partial<LibraryDocument> = {}): LibraryDocument => ({
  id,
  title: id,
  type: 'markdown',
  folderId: null,
  createdAt: new Date(),
  updatedAt: new Date(),
  ...over,
});

const DOCS = [
  doc('local'),
  doc('clean', { cloudId: 'c1', syncStatus: 'synced' }),
  doc('unpushed', { cloudId: 'c2', syncStatus: 'synced', hasUnpushedChanges: true }),
  doc('modified', { cloudId: 'c3', syncStatus: 'modified' }),
  doc('pending', { cloudId: 'c4', syncStatus: 'pending' }),
];

function renderNotices(library: Partial<Library>) {
  return render(
    <LibraryContext.Provider value={{ ...UNAVAILABLE_LIBRARY, error: null, ...library }}>
      <LibraryNotices />
    </LibraryContext.Provider>,
  );
}

beforeEach(() => {
  for (const fn of [toast, toast.success, toast.error, toast.warning]) fn.mockReset();
});
afterEach(() => {
  cleanup();
  configureDocumentPush(null);
});

describe('documents needing sync', () => {
  it('sorts documents into pure-local and modified-offline', () => {
    const found = documentsNeedingSync(DOCS);
    expect(found.pureLocal.map((d) => d.id)).toEqual(['local']);
    expect(found.modifiedOffline.map((d) => d.id)).toEqual(['unpushed', 'modified', 'pending']);
  });

  it.each([
    [3, 1, 'warning', '3 document(s) pushed, 1 skipped. Open the skipped document(s) to load their content, then push again.'],
    [2, 0, 'success', '2 document(s) pushed to cloud.'],
  ] as const)('reports %i pushed and %i skipped', (pushed, skipped, kind, message) => {
    expect(pushReport(pushed, skipped)).toEqual({ kind, message });
  });

  it('says nothing when nothing was pushed or skipped', () => {
    expect(pushReport(0, 0)).toBeNull();
  });

  it('pushes each listed document in turn', async () => {
    const order: string[] = [];
    const result = await pushDocuments(DOCS.slice(0, 3), async (d) => {
      order.push(d.id);
      return d.id === 'clean' ? 'skipped' : 'pushed';
    });
    expect(order).toEqual(['local', 'clean', 'unpushed']);
    expect(result).toEqual({ pushed: 2, skipped: 1 });
  });
});

describe('library notices', () => {
  it('shows "Local-Only Mode" for 8 seconds on the first guest document', () => {
    renderNotices({});
    act(() => void window.dispatchEvent(new CustomEvent('first-guest-document-created', { detail: { title: 'x' } })));
    expect(toast).toHaveBeenCalledWith(
      'Local-Only Mode',
      expect.objectContaining({
        description: "Your document is saved locally in your browser. It won't sync across devices until you login and push to cloud.",
        duration: LOCAL_ONLY_NOTICE_MS,
        action: expect.objectContaining({ label: 'Got it!' }),
      }),
    );
    expect(LOCAL_ONLY_NOTICE_MS).toBe(8000);
  });

  it('asks to push after sign-in and pushes through the sync layer', async () => {
    const pushed: string[] = [];
    configureDocumentPush(async (d) => {
      pushed.push(d.id);
      return 'pushed';
    });
    const refresh = vi.fn(async () => {});
    renderNotices({ documents: DOCS, refresh });
    act(() => void window.dispatchEvent(new Event('auth:login')));
    expect(await screen.findByText('Documents Need Syncing')).toBeTruthy();
    expect(screen.getByText('Created while not logged in. Never synced to cloud.')).toBeTruthy();
    expect(screen.getByText('Changes made while offline. Need to sync with cloud.')).toBeTruthy();
    expect(screen.getByText('Would you like to push these documents to the cloud?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '☁️ Push to Cloud' }));
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('4 document(s) pushed to cloud.'));
    expect(pushed).toEqual(['local', 'unpushed', 'modified', 'pending']);
    expect(refresh).toHaveBeenCalled();
    await waitFor(() => expect(screen.queryByText('Documents Need Syncing')).toBeNull());
  });

  it('reports a failed push and says "this document" for one', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderNotices({ documents: [doc('only')] });
    act(() => void window.dispatchEvent(new Event('auth:login')));
    expect(await screen.findByText('Would you like to push this document to the cloud?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '☁️ Push to Cloud' }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith('Failed to push documents to cloud. Please try again.'));
    error.mockRestore();
  });

  it('shows no dialog after sign-in when every document is in sync', () => {
    renderNotices({ documents: [doc('clean', { cloudId: 'c', syncStatus: 'synced' })] });
    act(() => void window.dispatchEvent(new Event('auth:login')));
    expect(screen.queryByText('Documents Need Syncing')).toBeNull();
  });
});
