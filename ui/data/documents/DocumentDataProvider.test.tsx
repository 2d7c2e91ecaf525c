// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StateStorage } from 'zustand/middleware';
import { createAccountSource } from '../../cloud/session-store';
import { UnifiedDatabase } from '../database';
import { useFolderList, type FolderListValue } from '../folders/useFolderList';
import { createStorageAccess } from '../storage';
import { SyncProvider } from '../sync-context';
import { createTabStore, type TabStore } from '../tabs/tabStore';
import { MemoryStorage } from '../testing/memory-storage';
import { WorkspaceDataProvider } from '../workspace-context';
import { WorkspaceService, type WorkspaceApi } from '../workspace-service';
import { DocumentDataProvider, useDocumentData, type DocumentDataValue } from './DocumentDataProvider';
import type { CollabAccess, DocumentEnvironment } from './environment';

// A service stand-in at the API-client boundary: answers from tables, records calls.
class FakeApi implements WorkspaceApi {
  calls: { method: string; path: string; body?: unknown }[] = [];
  answers = new Map<string, unknown>();
  failing = new Set<string>();
  private answer<T>(method: string, path: string, body?: unknown): Promise<T> {
    this.calls.push({ method, path, body });
    const key = `${method} ${path.split('?')[0]}`;
    if (this.failing.has(key) || this.failing.has(method)) return Promise.reject(Object.assign(new Error('boom'), { status: 500 }));
    return Promise.resolve((this.answers.get(key) ?? {}) as T);
  }
  get<T>(path: string) {
    return this.answer<T>('GET', path);
  }
  post<T>(path: string, body?: unknown) {
    return this.answer<T>('POST', path, body);
  }
  patch<T>(path: string, body?: unknown) {
    return this.answer<T>('PATCH', path, body);
  }
  delete<T>(path: string) {
    return this.answer<T>('DELETE', path);
  }
}

function fakeCollab() {
  const log: string[] = [];
  const stored = new Map<string, string>();
  const collab: CollabAccess = {
    hydrate: async (id, markdown, state) => void log.push(`hydrate ${id} ${markdown ?? ''} ${state ?? ''}`),
    markAsCloudOnly: (id) => void log.push(`cloud-only ${id}`),
    clearStorage: async (id) => void log.push(`clear ${id}`),
    loadStoredState: async (id) => stored.get(id) ?? null,
    currentState: (id) => stored.get(id) ?? null,
  };
  return { collab, log, stored };
}

let db: UnifiedDatabase;
let service: WorkspaceService;
let api: FakeApi;
let events: EventTarget;
let tabs: TabStore;
let data: DocumentDataValue;
let folders: FolderListValue;
let collab: ReturnType<typeof fakeCollab>;
let fired: { name: string; detail: unknown }[];

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  db = new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange });
  events = new EventTarget();
  api = new FakeApi();
  service = new WorkspaceService({ db, api, account: createAccountSource(createStorageAccess(() => new MemoryStorage())), events, online: true });
  await service.init();
  const map = new Map<string, string>();
  const storage: StateStorage = { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
  tabs = createTabStore(() => storage);
  collab = fakeCollab();
  fired = [];
  events.addEventListener('first-guest-document-created', (e) => fired.push({ name: e.type, detail: (e as CustomEvent).detail }));
});
afterEach(() => {
  cleanup();
  db.close();
  vi.restoreAllMocks();
});

function Probe() {
  data = useDocumentData();
  folders = useFolderList({ service, api, collab: collab.collab, tabs, events });
  return null;
}

async function mount(signedIn = false) {
  const environment: Partial<DocumentEnvironment> = { service, api, collab: collab.collab, tabs, events, isGlobalSyncOnline: () => true };
  render(
    <SyncProvider service={service} isAuthenticated={signedIn} events={events} hooks={{ runBatchSync: null }}>
      <WorkspaceDataProvider service={service} storage={createStorageAccess(() => new MemoryStorage())} events={events}>
        <DocumentDataProvider environment={environment}>
          <Probe />
        </DocumentDataProvider>
      </WorkspaceDataProvider>
    </SyncProvider>,
  );
  await waitFor(() => expect(data.localLoaded && data.cloudFetched).toBe(true));
}

async function linkWorkspace(cloudId: string) {
  const ws = service.getCurrentWorkspaceId() as string;
  await db.workspaces.update(ws, { cloudId, syncMode: 'cloud', syncStatus: 'synced' });
  return ws;
}

describe('DocumentDataProvider', () => {
  it('throws outside its provider', () => {
    function Bare() {
      useDocumentData();
      return null;
    }
    expect(() => render(<Bare />)).toThrow('useDocumentData must be used within DocumentDataProvider');
  });

  it('creates documents (first guest notice once), duplicates with unique cut titles', async () => {
    await mount();
    const a = await act(() => data.createDocument('markdown', 'Plan', '# Plan\n\n'));
    const b = await act(() => data.createDocument('markdown', 'Plan'));
    expect([a.title, b.title]).toEqual(['Plan', 'Plan (2)']);
    expect(fired).toEqual([{ name: 'first-guest-document-created', detail: { title: 'Plan' } }]);
    expect(collab.log).toEqual([`hydrate ${a.id} # Plan\n\n `]); // empty content is not hydrated

    collab.stored.set(a.id, 'U1RBVEU=');
    const copy = await act(() => data.duplicateDocument(a));
    const copy2 = await act(() => data.duplicateDocument(a));
    const copyOfCopy = await act(() => data.duplicateDocument(copy));
    const long = await act(() => data.createDocument('mindmap', 'A title of exactly thirty char'));
    const longCopy = await act(() => data.duplicateDocument(long));
    expect([copy.title, copy2.title, copyOfCopy.title, longCopy.title]).toEqual(['Plan (Copy)', 'Plan (Copy) (2)', 'Plan (Copy) (Copy)', 'A title of exactly thirty char (2)']);
    // " (Copy)" is cut away by the 30-character limit, so the copy collides with its source.
    expect(longCopy.type).toBe('mindmap');
    expect(collab.log).toContain(`hydrate ${copy.id}  U1RBVEU=`);
    await waitFor(() => expect(data.documents).toHaveLength(7));
  });

  it('merges local and cloud lists: a linked service document is listed once', async () => {
    const ws = await linkWorkspace('cws-1');
    await service.createDocument({ workspaceId: ws, title: 'Linked', type: 'markdown' });
    const linked = (await db.documents.toArray())[0];
    await db.documents.update(linked.id, { cloudId: 'c-linked' });
    api.answers.set('GET /api/v1/documents/workspace/cws-1', [
      { id: 'c-linked', title: 'Linked', content: '', folder_id: null, is_starred: false, tags: [], created_at: '2025-01-01T00:00:00.000Z', updated_at: '2025-01-01T00:00:00.000Z', version: 1, yjs_version: 1 },
      { id: 'c-only', title: 'Only in cloud', content: 'x', folder_id: null, is_starred: true, tags: [], created_at: '2025-01-01T00:00:00.000Z', updated_at: '2025-01-01T00:00:00.000Z', version: 1, yjs_version: 1 },
    ]);
    api.answers.set('GET /api/v1/documents/shared-with-me', []);
    await mount(true);
    expect(data.documents.map((d) => d.title)).toEqual(['Linked', 'Only in cloud']);
    expect(data.documents[1]).toMatchObject({ id: 'c-only', starred: true, metadata: { syncMode: 'cloud-only' } });
    // Opening the cloud-only one marks it cloud-only and hydrates it from the service copy.
    api.answers.set('GET /api/v1/documents/c-only', { id: 'c-only', title: 'Only in cloud', content: 'full', yjs_state_b64: 'QUJD' });
    const opened = await data.getDocument('c-only');
    expect(opened?.id).toBe('c-only');
    expect(collab.log).toEqual(['cloud-only c-only', 'hydrate c-only full QUJD']);
    api.failing.add('GET /api/v1/documents/doc_nothing');
    expect(await data.getDocument('doc_nothing')).toBeUndefined();
  });

  it('edits of a linked document go to the service; failures are ignored and the local change stands', async () => {
    await linkWorkspace('cws-2');
    const folder = await service.createFolder({ workspaceId: service.getCurrentWorkspaceId() as string, name: 'F' });
    await service.storeIdMapping(folder.id, 'cf-1', 'folder');
    api.answers.set('GET /api/v1/documents/shared-with-me', []);
    await mount(true);
    const doc = await act(() => data.createDocument('markdown', 'Doc'));
    await db.documents.update(doc.id, { cloudId: 'cd-1', syncStatus: 'synced' });
    api.calls = [];
    await act(() => data.updateDocument(doc.id, { title: 'Renamed', folderId: folder.id, starred: true }));
    expect(api.calls.map((c) => [c.method, c.path.split('?')[0], c.body])).toEqual([
      ['PATCH', '/api/v1/documents/cd-1', { title: 'Renamed', folder_id: 'cf-1' }],
      ['POST', '/api/v1/documents/cd-1/star', undefined],
    ]);
    expect(await db.documents.get(doc.id)).toMatchObject({ title: 'Renamed', folderId: folder.id, starred: true, syncStatus: 'synced' });

    api.failing.add('PATCH');
    api.failing.add('DELETE');
    await act(() => data.updateDocument(doc.id, { title: 'Again', starred: false }));
    expect(await db.documents.get(doc.id)).toMatchObject({ title: 'Again', starred: false });
    expect(data.documents.find((d) => d.id === doc.id)).toMatchObject({ title: 'Again', starred: false });

    // A sync-disabled document never reaches the service.
    await db.documents.update(doc.id, { syncStatus: 'local' });
    api.calls = [];
    await act(() => data.updateDocument(doc.id, { title: 'Quiet' }));
    expect(api.calls).toEqual([]);
  });

  it('delete removes the record, the collaborative copy, the service copy and the tab', async () => {
    await linkWorkspace('cws-3');
    api.answers.set('GET /api/v1/documents/shared-with-me', []);
    await mount(true);
    const doc = await act(() => data.createDocument('markdown', 'Gone'));
    await db.documents.update(doc.id, { cloudId: 'cd-9' });
    act(() => void tabs.getState().openTab(doc.id, 'Gone'));
    await act(() => data.deleteDocument(doc.id));
    expect(await db.documents.get(doc.id)).toBeUndefined();
    expect(collab.log).toContain(`clear ${doc.id}`);
    expect(api.calls.some((c) => c.method === 'DELETE' && c.path === '/api/v1/documents/cd-9')).toBe(true);
    expect(tabs.getState().tabs).toEqual([]);
    expect(data.documents).toEqual([]);
  });

  it('orphaned tabs close once both lists have loaded; titles follow renames', async () => {
    const ws = service.getCurrentWorkspaceId() as string;
    const kept = await service.createDocument({ workspaceId: ws, title: 'Kept', type: 'markdown' });
    tabs.getState().openTab(kept.id, 'Old title');
    tabs.getState().openTab('doc_vanished', 'Vanished');
    await mount();
    await waitFor(() => expect(tabs.getState().tabs.map((t) => [t.documentId, t.title])).toEqual([[kept.id, 'Kept']]));
  });

  it('autoSaveDocument writes content and state for local documents only', async () => {
    await mount();
    const doc = await act(() => data.createDocument('markdown', 'Auto'));
    collab.stored.set(doc.id, 'U1Q=');
    act(() => data.autoSaveDocument(doc.id, '# new'));
    await waitFor(async () => expect(await db.documents.get(doc.id)).toMatchObject({ content: '# new', yjsStateB64: 'U1Q=' }));
    expect(data.documents[0]).toMatchObject({ content: '# new' });
  });
});

describe('folder list', () => {
  it('cascade delete removes the subtree, its documents, their collaborative copies and tabs', async () => {
    await mount();
    const top = await act(() => folders.createFolder({ name: 'Top' }));
    const sub = await act(() => folders.createFolder({ name: 'Sub', parent_id: top.id }));
    const inTop = await act(() => data.createDocument('markdown', 'In top', '', top.id));
    const inSub = await act(() => data.createDocument('markdown', 'In sub', '', sub.id));
    const outside = await act(() => data.createDocument('markdown', 'Outside'));
    act(() => {
      for (const d of [inTop, inSub, outside]) tabs.getState().openTab(d.id, d.title);
    });
    expect(folders.folderTree.find((n) => n.id === top.id)?.children.map((c) => c.name)).toEqual(['Sub']);
    await act(() => folders.deleteFolder(top.id, true));
    expect(await db.folders.get(sub.id)).toBeUndefined();
    expect((await db.documents.toArray()).map((d) => d.id)).toEqual([outside.id]);
    expect(collab.log).toEqual(expect.arrayContaining([`clear ${inTop.id}`, `clear ${inSub.id}`]));
    expect(tabs.getState().tabs.map((t) => t.documentId)).toEqual([outside.id]);
    expect(folders.folders.map((f) => f.name)).toEqual(['Getting Started']);
  });

  it('non-cascade delete keeps subfolders under the parent and the tree has no orphan', async () => {
    await mount();
    const top = await act(() => folders.createFolder({ name: 'Top' }));
    const mid = await act(() => folders.createFolder({ name: 'Mid', parent_id: top.id }));
    await act(() => folders.createFolder({ name: 'Low', parent_id: mid.id }));
    await act(() => folders.deleteFolder(mid.id, false));
    const topNode = folders.folderTree.find((n) => n.id === top.id);
    expect(topNode?.children.map((c) => c.name)).toEqual(['Low']);
    expect(folders.folderTree.map((n) => n.name)).toEqual(['Getting Started', 'Top']);
  });
});
