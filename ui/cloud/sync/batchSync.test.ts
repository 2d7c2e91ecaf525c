import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { extractUuid } from '../../data/ids';
import { createSyncHarness, paragraphDoc, plainText, type SyncHarness } from '../testing/syncHarness';
import { managerDocumentStore } from './documentStore';
import { BatchSyncService, chunkOperations, needsBatch } from './batchSync';
import { RequestLimiter } from './limiter';

let h: SyncHarness;
let batch: BatchSyncService;

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  h = await createSyncHarness();
  batch = new BatchSyncService({ db: h.db, service: h.service, api: h.api, account: h.account, documents: managerDocumentStore(h.manager), sync: h.sync, limiter: new RequestLimiter() });
});
afterEach(() => {
  h.close();
  vi.restoreAllMocks();
});

const batchCalls = () => h.cloud.callsTo('POST', '/api/v1/documents/batch');
const LINKED = 'dddddddd-0000-4000-8000-00000000000';

describe('needsBatch', () => {
  it.each([
    [{ syncStatus: 'pending' }, 'create'],
    [{ syncStatus: 'modified', cloudId: LINKED + '1' }, 'update'],
    // Edited offline: still "synced", but dirty.
    [{ syncStatus: 'synced', cloudId: LINKED + '1', hasUnpushedChanges: true }, 'update'],
    [{ syncStatus: 'synced', cloudId: LINKED + '1' }, null],
    [{ syncStatus: 'syncing', cloudId: LINKED + '1', hasUnpushedChanges: true }, null],
    [{ syncStatus: 'error', cloudId: LINKED + '1' }, null],
    [{ syncStatus: 'conflict', cloudId: LINKED + '1' }, null],
    [{ syncStatus: 'local', cloudId: LINKED + '1', hasUnpushedChanges: true }, null],
    [{ syncStatus: 'modified' }, null],
  ] as const)('%o → %s', (fields, expected) => {
    expect(needsBatch({ id: 'doc_x', syncMode: 'cloud-enabled', ...fields } as never)).toBe(expected);
  });
});

describe('chunkOperations', () => {
  it('keeps each request within the operation and byte limits', () => {
    const items = Array.from({ length: 7 }, (_, i) => ({ bytes: i === 3 ? 50 : 10 }));
    expect(chunkOperations(items, 3, 1000).map((c) => c.length)).toEqual([3, 3, 1]);
    expect(chunkOperations(items, 100, 40).map((c) => c.length)).toEqual([3, 1, 3]);
  });
});

describe('syncWorkspace', () => {
  it('sends creates and updates with the bare service workspace id and links the results', async () => {
    const fresh = await h.addDocument('new offline', { syncStatus: 'pending' });
    const linked = await h.addDocument('linked');
    await h.sync.pushDocument(linked.id);
    h.type(linked.id, ' edited offline');
    await h.db.documents.update(linked.id, { hasUnpushedChanges: true });
    const untouched = await h.addDocument('never linked');

    const result = await batch.syncWorkspace(h.workspaceId);
    expect(result).toMatchObject({ total: 2, successful: 2, failed: 0 });
    const [call] = batchCalls();
    expect(call.body?.workspace_id).toBe(h.serviceWorkspaceId);
    const ops = call.body?.operations as { operation: string; document_id: string }[];
    expect(ops.map((o) => [o.operation, o.document_id]).sort()).toEqual([
      ['create', fresh.id],
      ['update', extractUuid(linked.id)],
    ]);
    expect(plainText(h.cloud.docOf(extractUuid(linked.id)))).toBe('linked edited offline');
    expect(await h.record(fresh.id)).toMatchObject({ syncStatus: 'synced', cloudId: extractUuid(fresh.id), hasUnpushedChanges: false });
    const linkedAfter = await h.record(linked.id);
    expect(linkedAfter).toMatchObject({ syncStatus: 'synced', hasUnpushedChanges: false });
    expect(linkedAfter.yjsVersion).toBe(h.cloud.documents.get(extractUuid(linked.id))?.yjs_version);
    expect((await h.record(untouched.id)).syncStatus).toBe('local');
  });

  it('splits many documents into requests of at most 100 operations', async () => {
    for (let i = 0; i < 230; i++) await h.addDocument(`n${i}`, { syncStatus: 'pending' });
    const result = await batch.syncWorkspace(h.workspaceId);
    expect(result.successful).toBe(230);
    expect(batchCalls().map((c) => (c.body?.operations as unknown[]).length)).toEqual([100, 100, 30]);
  });

  it('a conflict is merged through one push; both sides keep their text', async () => {
    const doc = await h.addDocument('base');
    await h.sync.pushDocument(doc.id);
    h.cloud.editStored(extractUuid(doc.id), (d) => paragraphDoc(d, 'theirs'));
    h.type(doc.id, ' mine');
    await h.db.documents.update(doc.id, { hasUnpushedChanges: true });
    const result = await batch.syncWorkspace(h.workspaceId);
    expect(result).toMatchObject({ successful: 1, conflicts: 0 });
    expect(plainText(h.cloud.docOf(extractUuid(doc.id)))).toBe('base mine\ntheirs');
    expect((await h.record(doc.id)).syncStatus).toBe('synced');
  });

  it('writes nothing when another account signed in while the request was out', async () => {
    const doc = await h.addDocument('for ann', { syncStatus: 'pending' });
    h.cloud.intercept((call) => {
      if (call.path.endsWith('/batch')) h.signIn('bob');
      return undefined;
    });
    await batch.syncWorkspace(h.workspaceId);
    expect(await h.record(doc.id)).toMatchObject({ syncStatus: 'pending' });
    expect((await h.record(doc.id)).cloudId).toBeUndefined();
  });

  it('keeps the flag of a document edited while the batch was out', async () => {
    const doc = await h.addDocument('start', { syncStatus: 'pending' });
    h.cloud.intercept((call) => {
      if (call.path.endsWith('/batch')) h.type(doc.id, ' later');
      return undefined;
    });
    await batch.syncWorkspace(h.workspaceId);
    expect(await h.record(doc.id)).toMatchObject({ syncStatus: 'modified' });
    expect((await h.record(doc.id)).hasUnpushedChanges).not.toBe(false);
  });
});
