import { describe, expect, it, vi } from 'vitest';
import type { SyncResult } from '../../cloud/sync/selectiveSyncService';
import { OFFLINE_PUSH, depthFirst, runDocumentSync, saveTabToCloud, syncEverything } from './syncActions';

function fakeSync(results: SyncResult[] = []) {
  return {
    pushDocument: vi.fn(async () => results.shift() ?? { success: true, status: 'synced' as const }),
    pushFolder: vi.fn(async () => ({ success: true, status: 'synced' as const })),
    markAsLocalOnly: vi.fn(async () => {}),
  };
}

describe('document sync entries', () => {
  it.each([
    ['offline mode refuses without pushing', 'sync-now', false, [], { kind: 'error', title: OFFLINE_PUSH }, 0],
    ['a push that succeeds', 'enable', true, [], { kind: 'success', title: 'Document synced to cloud!' }, 1],
    ['a conflict says so', 'sync-now', true, [{ success: false, status: 'conflict', error: 'Version conflict' }], { kind: 'error', title: 'Conflict: Version conflict' }, 1],
    ['a failure is an error, never success', 'sync-now', true, [{ success: false, status: 'error', error: 'Backend down' }], { kind: 'error', title: 'Backend down' }, 1],
  ] as const)('%s', async (_name, action, online, results, toast, pushes) => {
    const sync = fakeSync([...results] as SyncResult[]);
    expect(await runDocumentSync(action, 'doc_1', sync, online)).toEqual(toast);
    expect(sync.pushDocument).toHaveBeenCalledTimes(pushes);
  });

  it('"Save to Cloud" without an account asks to log in and sends nothing', async () => {
    const sync = fakeSync();
    expect(await saveTabToCloud('doc_1', false, sync)).toEqual({ kind: 'error', title: 'Login Required', description: 'Please login to sync documents to the cloud.' });
    expect(sync.pushDocument).not.toHaveBeenCalled();
    expect(await saveTabToCloud('doc_1', true, fakeSync([{ success: false, status: 'error', error: 'x' }]))).toMatchObject({ kind: 'error', title: 'Sync failed' });
  });
});

describe('sync all', () => {
  it('pushes folders parents first, then the local documents; nothing to do says so', async () => {
    expect(depthFirst([{ id: 'c', parentId: 'b' }, { id: 'b', parentId: 'a' }, { id: 'a', parentId: null }, { id: 'z', parentId: 'gone' }])).toEqual(['a', 'b', 'c', 'z']);
    const sync = fakeSync();
    const result = await syncEverything([{ id: 'a', parentId: null }], [{ id: 'd1', syncStatus: 'local' }, { id: 'd2', syncStatus: 'synced' }], sync, true);
    expect(result).toEqual({ kind: 'success', title: '1 document(s) synced to cloud.' });
    expect(sync.pushDocument).toHaveBeenCalledTimes(1);
    expect(await syncEverything([], [{ id: 'd2', syncStatus: 'synced' }], sync, true)).toEqual({ kind: 'info', title: 'Everything is already synced!' });
  });
});
