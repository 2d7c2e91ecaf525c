import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { extractUuid } from '../../data/ids';
import { createSyncHarness, paragraphDoc, plainText, type SyncHarness } from '../testing/syncHarness';
import { SYNC_MESSAGES } from './selectiveSyncService';

let h: SyncHarness;
let events: string[];

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  h = await createSyncHarness();
  events = [];
  for (const name of ['document-synced', 'document-pushed-to-cloud', 'document-sync-status-changed']) h.events.addEventListener(name, () => events.push(name));
});
afterEach(() => {
  h.close();
  vi.restoreAllMocks();
});

const serviceText = (id: string) => plainText(h.cloud.docOf(extractUuid(id)));
const documentCalls = () => h.cloud.calls.filter((c) => c.path.startsWith('/api/v1/documents'));

describe('pushDocument', () => {
  it.each([
    ['sync switched off', (): void => void (h.syncOn.value = false), SYNC_MESSAGES.pushSyncOff],
    ['signed out', (): void => h.signOut(), SYNC_MESSAGES.pushSignedOut],
  ])('%s: answers its message without any request', async (_name, arrange, message) => {
    const doc = await h.addDocument('hello');
    arrange();
    expect(await h.sync.pushDocument(doc.id)).toEqual({ success: false, status: 'error', error: message });
    expect(h.cloud.calls).toEqual([]);
  });

  it('refuses to push an empty copy of a linked document', async () => {
    const doc = await h.addDocument('', { cloudId: 'aaaaaaaa-0000-4000-8000-000000000001', syncStatus: 'synced' });
    expect(await h.sync.pushDocument(doc.id)).toEqual({ success: false, status: 'error', error: SYNC_MESSAGES.emptyPush });
    expect(documentCalls()).toEqual([]);
  });

  it('creates a new document under its own UUID, links it and keeps the local copy', async () => {
    const doc = await h.addDocument('first words');
    const result = await h.sync.pushDocument(doc.id);
    expect(result).toEqual({ success: true, status: 'synced' });
    const uuid = extractUuid(doc.id);
    const create = h.cloud.callsTo('POST', '/api/v1/documents');
    expect(create).toHaveLength(1);
    expect(create[0].query.get('workspace_id')).toBe(h.serviceWorkspaceId);
    expect(create[0].body).toMatchObject({ id: uuid, content: 'first words', content_type: 'markdown' });
    expect(serviceText(doc.id)).toBe('first words');
    expect(events).not.toContain('document-synced');
    expect(events).toContain('document-pushed-to-cloud');
    expect(await h.record(doc.id)).toMatchObject({ syncStatus: 'synced', cloudId: uuid, hasUnpushedChanges: false, yjsVersion: 1 });
    expect(await h.service.getCloudId(doc.id)).toBe('doc_' + uuid);
    // The local copy is still there and still usable.
    expect(h.textOf(doc.id)).toBe('first words');
  });

  it('a conflict is answered by one pull and one more push, and both sides keep their text', async () => {
    const doc = await h.addDocument('base');
    await h.sync.pushDocument(doc.id);
    const uuid = extractUuid(doc.id);
    // Someone else's edit reaches the service; we type too, without having seen it.
    h.cloud.editStored(uuid, (d) => paragraphDoc(d, 'theirs'));
    h.type(doc.id, ' mine');
    const before = h.cloud.calls.length;
    const result = await h.sync.pushDocument(doc.id);
    expect(result).toEqual({ success: true, status: 'synced' });
    const calls = h.cloud.calls.slice(before).filter((c) => c.path.startsWith('/api/v1/documents')).map((c) => c.method);
    expect(calls).toEqual(['PATCH', 'GET', 'PATCH']);
    expect(serviceText(doc.id)).toBe('base mine\ntheirs');
    expect(h.textOf(doc.id)).toBe('base mine\ntheirs');
    expect((await h.record(doc.id)).syncStatus).toBe('synced');
  });

  it('a second conflict is reported as a conflict, not as success', async () => {
    const doc = await h.addDocument('base');
    await h.sync.pushDocument(doc.id);
    h.cloud.intercept((call) => (call.method === 'PATCH' ? new Response(JSON.stringify({ detail: 'Version conflict' }), { status: 409 }) : undefined));
    const before = h.cloud.calls.length;
    const result = await h.sync.pushDocument(doc.id);
    expect(result).toMatchObject({ success: false, status: 'conflict' });
    expect(h.cloud.calls.slice(before).map((c) => c.method)).toEqual(['PATCH', 'GET', 'PATCH']);
  });

  it('a create whose answer was lost fails, and the next push adopts the document under our UUID', async () => {
    const doc = await h.addDocument('once');
    const stop = h.cloud.intercept((call) => (call.method === 'POST' && call.path === '/api/v1/documents' ? 'lose-answer' : undefined));
    const lost = await h.sync.pushDocument(doc.id);
    expect(lost).toMatchObject({ success: false, status: 'error', error: SYNC_MESSAGES.backendError });
    expect((await h.record(doc.id)).syncStatus).toBe('local');
    stop();
    h.type(doc.id, ' more');
    expect(await h.sync.pushDocument(doc.id)).toEqual({ success: true, status: 'synced' });
    expect(h.cloud.documents.size).toBe(1);
    expect(serviceText(doc.id)).toBe('once more');
    expect((await h.record(doc.id)).cloudId).toBe(extractUuid(doc.id));
  });

  it('typing while the push is under way keeps the document marked as not pushed', async () => {
    const doc = await h.addDocument('start');
    await h.db.documents.update(doc.id, { hasUnpushedChanges: true });
    h.cloud.intercept((call) => {
      if (call.method === 'POST' && call.path === '/api/v1/documents') h.type(doc.id, ' typed meanwhile');
      return undefined;
    });
    expect(await h.sync.pushDocument(doc.id)).toEqual({ success: true, status: 'synced' });
    expect(await h.record(doc.id)).toMatchObject({ hasUnpushedChanges: true, syncStatus: 'modified' });
    expect(serviceText(doc.id)).toBe('start');
    expect(h.textOf(doc.id)).toBe('start typed meanwhile');
  });

  it('a folder whose parent cannot be created goes to the top level, and the document into it', async () => {
    const parent = await h.addFolder('Parent');
    const child = await h.addFolder('Child', parent.id);
    const doc = await h.addDocument('filed', { folderId: child.id });
    h.cloud.intercept((call) => (call.path === '/api/v1/folders' && call.body?.name === 'Parent' ? new Response('{"detail":"boom"}', { status: 500 }) : undefined));
    expect(await h.sync.pushDocument(doc.id)).toEqual({ success: true, status: 'synced' });
    expect(h.cloud.folders.map((f) => [f.name, f.parent_id])).toEqual([['Child', null]]);
    expect(h.cloud.documents.get(extractUuid(doc.id))?.folder_id).toBe(extractUuid(child.id));
  });

  it('a 409 on workspace creation without a service workspace of our UUID is an error and links nothing', async () => {
    const fresh = await createSyncHarness({ linkedWorkspace: false });
    try {
      // Someone shared a workspace with us: it is listed, but it is not ours.
      fresh.cloud.addWorkspace('ann', 'bbbbbbbb-0000-4000-8000-000000000009', 'Shared with me');
      fresh.cloud.intercept((call) => (call.method === 'POST' && call.path === '/api/v1/workspaces' ? new Response('{"detail":"slug already exists"}', { status: 409 }) : undefined));
      const doc = await fresh.addDocument('private');
      expect(await fresh.sync.pushDocument(doc.id)).toEqual({ success: false, status: 'error', error: SYNC_MESSAGES.workspaceUnmatched });
      expect(await fresh.service.getCloudId(fresh.workspaceId)).toBeNull();
      expect(fresh.cloud.documents.size).toBe(0);
    } finally {
      fresh.close();
    }
  });

  it('a 409 on workspace creation links to the service workspace of our own UUID', async () => {
    const fresh = await createSyncHarness({ linkedWorkspace: false });
    try {
      fresh.cloud.addWorkspace('ann', fresh.serviceWorkspaceId, 'Mine from before');
      const doc = await fresh.addDocument('mine');
      expect(await fresh.sync.pushDocument(doc.id)).toEqual({ success: true, status: 'synced' });
      expect(await fresh.service.getCloudId(fresh.workspaceId)).toBe(fresh.serviceWorkspaceId);
    } finally {
      fresh.close();
    }
  });
});

describe('pullDocument', () => {
  it('merges the service state; a newer local record reports a conflict and keeps its flag', async () => {
    const doc = await h.addDocument('local');
    await h.sync.pushDocument(doc.id);
    h.cloud.editStored(extractUuid(doc.id), (d) => paragraphDoc(d, 'remote'));
    h.type(doc.id, ' edit');
    await h.db.documents.update(doc.id, { hasUnpushedChanges: true, updatedAt: new Date(Date.UTC(2030, 0, 1)).toISOString() });
    const result = await h.sync.pullDocument(doc.id);
    expect(result).toMatchObject({ success: false, status: 'conflict', error: SYNC_MESSAGES.localNewer });
    expect(h.textOf(doc.id)).toBe('local edit\nremote');
    expect((await h.record(doc.id)).hasUnpushedChanges).toBe(true);
  });

  it('clears the flag only when everything local was already at the service', async () => {
    const doc = await h.addDocument('same');
    await h.sync.pushDocument(doc.id);
    h.type(doc.id, '!');
    await h.db.documents.update(doc.id, { hasUnpushedChanges: true, updatedAt: '2000-01-01T00:00:00.000Z' });
    expect(await h.sync.pullDocument(doc.id)).toEqual({ success: true, status: 'synced' });
    expect(await h.record(doc.id)).toMatchObject({ hasUnpushedChanges: true, syncStatus: 'modified' });
    expect(await h.sync.pushDocument(doc.id)).toEqual({ success: true, status: 'synced' });
    expect(await h.sync.pullDocument(doc.id)).toEqual({ success: true, status: 'synced' });
    expect(await h.record(doc.id)).toMatchObject({ hasUnpushedChanges: false, syncStatus: 'synced' });
  });

  it('a document without a local record lands in the mapped local workspace', async () => {
    const uuid = 'cccccccc-0000-4000-8000-000000000003';
    const remote = new Y.Doc();
    paragraphDoc(remote, 'from elsewhere');
    await h.api.post(`/api/v1/documents?workspace_id=${h.serviceWorkspaceId}`, { id: uuid, title: 'Elsewhere', content: 'from elsewhere', yjs_state_b64: Buffer.from(Y.encodeStateAsUpdate(remote)).toString('base64') });
    await h.service.storeIdMapping(h.workspaceId, h.serviceWorkspaceId, 'workspace');
    expect(await h.sync.pullDocument('doc_' + uuid)).toEqual({ success: true, status: 'synced' });
    expect(await h.record('doc_' + uuid)).toMatchObject({ workspaceId: h.workspaceId, title: 'Elsewhere', cloudId: uuid, syncStatus: 'synced' });
    expect(h.textOf(uuid)).toBe('from elsewhere');
  });
});
