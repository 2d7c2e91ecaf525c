import { describe, expect, it } from 'vitest';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { UnifiedDatabase } from '../../data/database';
import { createLocalDocument, markLocalDocumentOpened, moveLocalDocument } from './localDocuments';

function freshDb() {
  return new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange }, `test-${Math.random()}`);
}

describe('local document operations', () => {
  it('creates local-only records with unique titles per folder', async () => {
    const db = freshDb();
    const a = await createLocalDocument(db, { workspaceId: 'ws_1', title: 'Plan', type: 'markdown', content: '# Plan\n\n' });
    const b = await createLocalDocument(db, { workspaceId: 'ws_1', title: 'plan', type: 'markdown' });
    const c = await createLocalDocument(db, { workspaceId: 'ws_1', folderId: 'fld_1', title: 'Plan', type: 'mindmap' });
    const d = await createLocalDocument(db, { workspaceId: 'ws_2', title: 'Plan', type: 'markdown' });
    expect([a.title, b.title, c.title, d.title]).toEqual(['Plan', 'plan (2)', 'Plan', 'Plan']);
    expect(a).toMatchObject({ id: expect.stringMatching(/^doc_/), syncMode: 'local-only', syncStatus: 'local', version: 1, starred: false, tags: [], folderId: null });
    expect((await db.documents.get(a.id))!.content).toBe('# Plan\n\n');
    expect(b.content).toBe('');
  });

  it('moves a document, keeping its title unique in the target and marking a synced one modified', async () => {
    const db = freshDb();
    await createLocalDocument(db, { workspaceId: 'ws_1', folderId: 'fld_1', title: 'Notes', type: 'markdown' });
    const loose = await createLocalDocument(db, { workspaceId: 'ws_1', title: 'Notes', type: 'markdown' });
    await db.documents.update(loose.id, { syncStatus: 'synced' });
    await moveLocalDocument(db, loose.id, 'fld_1');
    const moved = (await db.documents.get(loose.id))!;
    expect(moved).toMatchObject({ folderId: 'fld_1', title: 'Notes (2)', syncStatus: 'modified', version: 2 });
    await moveLocalDocument(db, loose.id, 'fld_1');
    expect((await db.documents.get(loose.id))!.version).toBe(2);
  });

  it('records the opening time without touching version or update time', async () => {
    const db = freshDb();
    const doc = await createLocalDocument(db, { workspaceId: 'ws_1', title: 'X', type: 'markdown' });
    await markLocalDocumentOpened(db, doc.id);
    const after = (await db.documents.get(doc.id))!;
    expect(after.lastOpenedAt).toBeTruthy();
    expect(after.updatedAt).toBe(doc.updatedAt);
    expect(after.version).toBe(1);
  });
});
