import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../../cloud/api-client';
import { createAccountSource } from '../../cloud/session-store';
import { UnifiedDatabase } from '../database';
import type { DocumentRecord } from '../records';
import { createStorageAccess } from '../storage';
import { FakeCloud } from '../testing/fake-cloud';
import { MemoryStorage } from '../testing/memory-storage';
import { WorkspaceService } from '../workspace-service';

let db: UnifiedDatabase;
let service: WorkspaceService;
let ws: string;

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  db = new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange });
  const storage = createStorageAccess(() => new MemoryStorage());
  const events = new EventTarget();
  const api = new ApiClient({ baseUrl: 'http://cloud.test', fetch: new FakeCloud().fetch, storage, events });
  service = new WorkspaceService({ db, api, account: createAccountSource(storage), events, online: true });
  await service.init();
  ws = service.getCurrentWorkspaceId() as string;
});
afterEach(() => {
  db.close();
  vi.restoreAllMocks();
});

const stamp = (n: number) => new Date(Date.UTC(2025, 0, 1, 0, 0, n)).toISOString();

describe('folders', () => {
  it('creates folders with unique names and positions among siblings', async () => {
    const cases: { name: string; parent: 'none' | 'a'; want: string; position: number }[] = [
      { name: 'Notes', parent: 'none', want: 'Notes', position: 1 }, // after "Getting Started" (0) and "Parent A" (1)
      { name: 'notes', parent: 'none', want: 'notes (2)', position: 2 },
      { name: 'NOTES (2)', parent: 'none', want: 'NOTES (2) (2)', position: 3 },
      { name: 'Notes', parent: 'a', want: 'Notes', position: 0 }, // another parent: no clash
      { name: '  ..Bad:name?  ', parent: 'a', want: 'Badname', position: 1 },
    ];
    const a = await service.createFolder({ workspaceId: ws, name: 'Parent A' });
    for (const c of cases) {
      const f = await service.createFolder({ workspaceId: ws, name: c.name, parentId: c.parent === 'a' ? a.id : null });
      expect([f.name, f.position], c.name).toEqual([c.want, c.position + (c.parent === 'none' ? 1 : 0)]);
      expect(f).toMatchObject({ icon: '📁', isExpanded: true, syncStatus: 'local', version: 1, parentId: c.parent === 'a' ? a.id : null });
    }
  });

  it('renaming a nested folder keeps parent and position and stays unique', async () => {
    const parent = await service.createFolder({ workspaceId: ws, name: 'P' });
    const x = await service.createFolder({ workspaceId: ws, name: 'X', parentId: parent.id });
    const y = await service.createFolder({ workspaceId: ws, name: 'Y', parentId: parent.id });
    await service.updateFolder(y.id, { name: 'x' });
    await service.updateFolder(x.id, { name: 'X' }); // its own name again
    const [fx, fy] = [await db.folders.get(x.id), await db.folders.get(y.id)];
    expect(fy).toMatchObject({ name: 'x (2)', parentId: parent.id, position: 1, version: 2 });
    expect(fx).toMatchObject({ name: 'X', parentId: parent.id, position: 0, version: 2 });
    await expect(service.updateFolder('fld_missing', { name: 'n' })).rejects.toThrow('Folder fld_missing not found');
  });

  it('lists the tree one level deep and subfolders by position', async () => {
    const top = await service.createFolder({ workspaceId: ws, name: 'Top' });
    const b = await service.createFolder({ workspaceId: ws, name: 'B', parentId: top.id });
    const a = await service.createFolder({ workspaceId: ws, name: 'A', parentId: top.id });
    await service.updateFolder(a.id, { position: -1 });
    expect((await service.getFolderTree()).map((f) => f.name)).toEqual(['Getting Started', 'Top']);
    expect((await service.getSubfolders(top.id)).map((f) => f.id)).toEqual([a.id, b.id]);
  });

  it('deleteFolder without cascade moves documents and subfolders to the parent: no orphan', async () => {
    const top = await service.createFolder({ workspaceId: ws, name: 'Top' });
    const mid = await service.createFolder({ workspaceId: ws, name: 'Mid', parentId: top.id });
    const low = await service.createFolder({ workspaceId: ws, name: 'Low', parentId: mid.id });
    const d1 = await service.createDocument({ workspaceId: ws, folderId: mid.id, title: 'In mid', type: 'markdown' });
    const d2 = await service.createDocument({ workspaceId: ws, folderId: low.id, title: 'In low', type: 'markdown' });
    await service.deleteFolder(mid.id);
    expect(await db.folders.get(mid.id)).toBeUndefined();
    expect((await db.folders.get(low.id))?.parentId).toBe(top.id);
    expect((await db.documents.get(d1.id))?.folderId).toBe(top.id);
    expect((await db.documents.get(d2.id))?.folderId).toBe(low.id);
    const ids = new Set((await db.folders.toArray()).map((f) => f.id));
    for (const f of await db.folders.toArray()) expect(f.parentId === null || ids.has(f.parentId), f.name).toBe(true);
    // A top-level folder's children go to the top level.
    await service.deleteFolder(top.id);
    expect((await db.folders.get(low.id))?.parentId).toBeNull();
    expect((await db.documents.get(d1.id))?.folderId).toBeNull();
  });

  it('deleteFolderTree removes the whole subtree and its documents, nothing else', async () => {
    const top = await service.createFolder({ workspaceId: ws, name: 'Top' });
    const mid = await service.createFolder({ workspaceId: ws, name: 'Mid', parentId: top.id });
    const low = await service.createFolder({ workspaceId: ws, name: 'Low', parentId: mid.id });
    const other = await service.createFolder({ workspaceId: ws, name: 'Other' });
    const inside = await Promise.all(
      [top, mid, low].map((f) => service.createDocument({ workspaceId: ws, folderId: f.id, title: `Doc ${f.name}`, type: 'markdown' })),
    );
    const outside = await service.createDocument({ workspaceId: ws, folderId: other.id, title: 'Keep', type: 'markdown' });
    const root = await service.createDocument({ workspaceId: ws, title: 'Root', type: 'markdown' });
    const removed = await service.deleteFolderTree(top.id);
    expect(new Set(removed.folderIds)).toEqual(new Set([top.id, mid.id, low.id]));
    expect(new Set(removed.documentIds)).toEqual(new Set(inside.map((d) => d.id)));
    expect((await db.folders.toArray()).map((f) => f.name).sort()).toEqual(['Getting Started', 'Other']);
    expect((await db.documents.toArray()).map((d) => d.id).sort()).toEqual([outside.id, root.id].sort());
  });
});

describe('documents', () => {
  it('titles are unique per folder, kept for given ids, duplicates of duplicates count up', async () => {
    const f1 = await service.createFolder({ workspaceId: ws, name: 'F1' });
    const f2 = await service.createFolder({ workspaceId: ws, name: 'F2' });
    const cases: { title: string; folder: string | null; id?: string; want: string }[] = [
      { title: 'Plan', folder: f1.id, want: 'Plan' },
      { title: 'Plan', folder: f1.id, want: 'Plan (2)' }, // same folder
      { title: 'Plan', folder: f2.id, want: 'Plan' }, // another folder
      { title: 'Plan', folder: null, want: 'Plan' }, // the root is a folder of its own
      { title: 'Plan (Copy)', folder: f1.id, want: 'Plan (Copy)' },
      { title: 'Plan (Copy)', folder: f1.id, want: 'Plan (Copy) (2)' }, // copy of a copy
      { title: 'Plan', folder: f1.id, id: 'b3c0d7a4-1111-4222-8333-444455556666', want: 'Plan' }, // pulled: as given
      { title: 'A very long title that goes beyond thirty', folder: null, want: 'A very long title that goes be' },
    ];
    for (const c of cases) {
      const d = await service.createDocument({ id: c.id, workspaceId: ws, folderId: c.folder, title: c.title, type: 'markdown' });
      expect(d.title, `${c.title} in ${c.folder}`).toBe(c.want);
      expect(d).toMatchObject({ starred: false, tags: [], syncMode: 'local-only', syncStatus: 'local', version: 1, content: '' });
    }
  });

  it('updateDocument on an unknown id creates a record from the changes', async () => {
    const cases: { id: string; changes: Partial<DocumentRecord>; want: Partial<DocumentRecord> }[] = [
      { id: 'doc_x1', changes: {}, want: { workspaceId: 'unknown', title: 'Untitled', folderId: null, type: 'markdown', content: '' } },
      {
        id: 'doc_x2',
        changes: { workspaceId: ws, title: 'Given', folderId: 'fld_1', content: 'body', starred: true, type: 'mindmap' },
        want: { workspaceId: ws, title: 'Given', folderId: 'fld_1', content: 'body', starred: false, type: 'markdown' },
      },
    ];
    for (const c of cases) {
      await service.updateDocument(c.id, c.changes);
      expect(await db.documents.get(c.id), c.id).toMatchObject({ ...c.want, version: 1, syncMode: 'local-only', syncStatus: 'local', tags: [] });
    }
  });

  it('updates merge, raise version, keep titles unique in the target folder, and mark synced moves modified', async () => {
    const f = await service.createFolder({ workspaceId: ws, name: 'F' });
    const a = await service.createDocument({ workspaceId: ws, title: 'Same', type: 'markdown' });
    await service.createDocument({ workspaceId: ws, folderId: f.id, title: 'Same', type: 'markdown' });
    const cases: { name: string; before: Partial<DocumentRecord>; changes: Partial<DocumentRecord>; want: Partial<DocumentRecord> }[] = [
      { name: 'own title again', before: {}, changes: { title: 'Same' }, want: { title: 'Same' } },
      { name: 'synced move', before: { syncStatus: 'synced' }, changes: { folderId: f.id }, want: { folderId: f.id, syncStatus: 'modified' } },
      { name: 'move with title into clash', before: {}, changes: { folderId: null, title: 'same' }, want: { folderId: null, title: 'same' } },
      { name: 'synced move with status', before: { syncStatus: 'synced' }, changes: { folderId: f.id, syncStatus: 'pending' }, want: { syncStatus: 'pending' } },
      { name: 'synced, same folder', before: { syncStatus: 'synced', folderId: f.id }, changes: { folderId: f.id }, want: { syncStatus: 'synced' } },
      { name: 'local move', before: { syncStatus: 'local', folderId: null }, changes: { folderId: f.id, title: 'Same' }, want: { syncStatus: 'local', title: 'Same (2)' } },
    ];
    for (const c of cases) {
      await db.documents.update(a.id, c.before);
      const version = (await db.documents.get(a.id))!.version;
      await service.updateDocument(a.id, c.changes);
      const after = await db.documents.get(a.id);
      expect(after, c.name).toMatchObject(c.want);
      expect(after?.version, c.name).toBe(version + 1);
    }
  });

  it('markDirty finds the record under the prefixed, plain or bare id', async () => {
    const uuid = '0f8fad5b-d9cb-469f-a165-70867728950e';
    const cases: { stored: string; called: string; found: boolean }[] = [
      { stored: `doc_${uuid}`, called: uuid, found: true }, // bare → prefixed
      { stored: `doc_${uuid}`, called: `doc_${uuid}`, found: true },
      { stored: uuid, called: uuid, found: true }, // service id kept as local id
      { stored: uuid, called: `doc_${uuid}`, found: true }, // prefixed → bare
      { stored: 'doc_other', called: uuid, found: false },
    ];
    for (const c of cases) {
      await db.documents.clear();
      await service.updateDocument(c.stored, { workspaceId: ws });
      await service.markDirty(c.called);
      expect(!!(await db.documents.get(c.stored))?.hasUnpushedChanges, `${c.stored} via ${c.called}`).toBe(c.found);
    }
  });

  it('opened, starred, recent, search, stats, per-folder listing and sync status', async () => {
    const f = await service.createFolder({ workspaceId: ws, name: 'F' });
    const a = await service.createDocument({ workspaceId: ws, title: 'Alpha', type: 'markdown', content: 'has Needle' });
    const b = await service.createDocument({ workspaceId: ws, folderId: f.id, title: 'Beta', type: 'mindmap' });
    const c = await service.createDocument({ workspaceId: ws, title: 'Gamma', type: 'presentation' });
    await db.documents.update(b.id, { tags: ['NeedleTag'] });
    await db.documents.update(a.id, { lastOpenedAt: stamp(1) });
    await db.documents.update(c.id, { lastOpenedAt: stamp(3) });
    const before = await db.documents.get(b.id);
    await service.markDocumentOpened(b.id);
    const opened = await db.documents.get(b.id);
    expect(opened?.lastOpenedAt && opened.lastOpenedAt > stamp(3)).toBe(true);
    expect([opened?.updatedAt, opened?.version]).toEqual([before?.updatedAt, before?.version]);

    await service.toggleStar(a.id);
    await service.toggleStar('doc_missing');
    expect((await db.documents.get(a.id))?.version).toBe(1);
    expect((await service.getStarredDocuments()).map((d) => d.id)).toEqual([a.id]);
    expect((await service.getRecentDocuments()).map((d) => d.id)).toEqual([b.id, c.id, a.id]);
    expect((await service.getRecentDocuments(2)).map((d) => d.id)).toEqual([b.id, c.id]);

    const search = async (q: string) => (await service.searchDocuments(q)).map((d) => d.title).sort();
    expect(await search('   ')).toEqual([]);
    expect(await search('needle')).toEqual(['Alpha', 'Beta']); // content, tag
    expect(await search('GAM')).toEqual(['Gamma']);

    expect(await service.getWorkspaceStats()).toEqual({ totalDocuments: 3, totalFolders: 2, markdownDocs: 1, mindmaps: 1, presentations: 1, starredDocs: 1 });
    expect(await service.getWorkspaceStats('ws_none')).toMatchObject({ totalDocuments: 0, totalFolders: 0 });
    expect((await service.getDocumentsInFolder(null)).map((d) => d.title).sort()).toEqual(['Alpha', 'Gamma']);
    expect((await service.getDocumentsInFolder(f.id)).map((d) => d.title)).toEqual(['Beta']);

    await service.updateDocumentSyncStatus(a.id, 'synced', stamp(9));
    expect(await db.documents.get(a.id)).toMatchObject({ syncStatus: 'synced', lastSyncedAt: stamp(9) });
    await expect(service.updateDocumentSyncStatus('doc_nope', 'synced')).rejects.toThrow('Document not found: doc_nope');
  });

  it('lists documents most recently updated first', async () => {
    for (const [i, t] of ['one', 'two', 'three'].entries()) {
      const d = await service.createDocument({ workspaceId: ws, title: t, type: 'markdown' });
      await db.documents.update(d.id, { updatedAt: stamp([2, 3, 1][i]) });
    }
    expect((await service.getDocuments()).map((d) => d.title)).toEqual(['two', 'one', 'three']);
    expect((await service.getAllDocuments()).map((d) => d.title)).toEqual(['two', 'one', 'three']);
  });

  it('operations marked init fail before init', async () => {
    const fresh = new WorkspaceService({ db, events: new EventTarget() });
    await expect(fresh.createDocument({ workspaceId: ws, title: 't', type: 'markdown' })).rejects.toThrow(
      'WorkspaceService.createDocument() called before init(). Ensure the service is initialized first.',
    );
    await expect(fresh.getFolder('x')).rejects.toThrow('WorkspaceService.getFolder()');
    expect(await fresh.getDocuments()).toEqual([]); // no current workspace: empty
  });
});
