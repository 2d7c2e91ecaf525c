import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { extractUuid } from '../../data/ids';
import { createSyncHarness, type SyncHarness } from '../testing/syncHarness';
import { createLibraryRepair } from './libraryRepair';

let h: SyncHarness;
let repair: ReturnType<typeof createLibraryRepair>;

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  h = await createSyncHarness();
  repair = createLibraryRepair({ db: h.db, service: h.service, api: h.api, events: h.events });
});
afterEach(() => {
  h.close();
  vi.restoreAllMocks();
});

describe('refreshFoldersFromCloud', () => {
  it('takes the service folders, keeps local-only ones, and moves documents of vanished folders to the top level', async () => {
    const localOnly = await h.addFolder('Mine');
    const gone = await h.addFolder('Gone');
    await h.db.folders.update(gone.id, { syncStatus: 'synced' });
    const inGone = await h.addDocument('orphan', { folderId: gone.id });
    const inMine = await h.addDocument('kept', { folderId: localOnly.id });
    await h.api.post(`/api/v1/folders?workspace_id=${h.serviceWorkspaceId}`, { id: 'eeeeeeee-0000-4000-8000-000000000001', name: 'From service', icon: '📁', parent_id: null });
    await repair.refreshFoldersFromCloud(h.workspaceId);
    const names = (await h.db.folders.where('workspaceId').equals(h.workspaceId).toArray()).map((f) => f.name).sort();
    expect(names).toEqual(['From service', 'Getting Started', 'Mine']);
    expect((await h.record(inGone.id)).folderId).toBeNull();
    expect((await h.record(inMine.id)).folderId).toBe(localOnly.id);
  });

  it('changes nothing when the listing fails', async () => {
    const synced = await h.addFolder('Synced');
    await h.db.folders.update(synced.id, { syncStatus: 'synced' });
    h.cloud.intercept((call) => (call.path.startsWith('/api/v1/folders/workspace') ? new Response('{}', { status: 500 }) : undefined));
    await expect(repair.refreshFoldersFromCloud(h.workspaceId)).rejects.toBeTruthy();
    expect(await h.db.folders.get(synced.id)).toBeTruthy();
  });
});

describe('repairLinks', () => {
  it('restores the link of a listed document that lost it, and leaves switched-off ones alone', async () => {
    const lost = await h.addDocument('lost');
    const off = await h.addDocument('off', { userSyncDisabled: true });
    await repair.repairLinks(h.workspaceId, [extractUuid(lost.id), extractUuid(off.id)]);
    expect(await h.record(lost.id)).toMatchObject({ cloudId: extractUuid(lost.id), syncStatus: 'synced' });
    expect((await h.record(off.id)).cloudId).toBeUndefined();
  });
});
