// A whole local library (IndexedDB on fake-indexeddb, the workspace service, the
// collaborative store) signed in against the in-memory document service, for the
// sync layer's tests and benchmarks.

import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import * as Y from 'yjs';
import { UnifiedDatabase } from '../../data/database';
import { YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { extractUuid, generateDocumentId, generateFolderId } from '../../data/ids';
import type { DocumentRecord, FolderRecord } from '../../data/records';
import { createStorageAccess, type StorageAccess } from '../../data/storage';
import { MemoryStorage } from '../../data/testing/memory-storage';
import { WorkspaceService } from '../../data/workspace-service';
import { ApiClient } from '../api-client';
import { createAccountSource, type AccountSource } from '../session-store';
import { managerDocumentStore } from '../sync/documentStore';
import { RequestLimiter } from '../sync/limiter';
import { SelectiveSyncService } from '../sync/selectiveSyncService';
import { FakeDocumentService } from './fakeDocumentService';

export interface SyncHarness {
  cloud: FakeDocumentService;
  db: UnifiedDatabase;
  service: WorkspaceService;
  manager: YjsDocumentManager;
  api: ApiClient;
  account: AccountSource;
  local: MemoryStorage;
  storage: StorageAccess;
  events: EventTarget;
  sync: SelectiveSyncService;
  syncOn: { value: boolean };
  workspaceId: string;
  serviceWorkspaceId: string;
  signIn(account?: string): void;
  signOut(): void;
  addDocument(text: string, extra?: Partial<DocumentRecord>): Promise<DocumentRecord>;
  addFolder(name: string, parentId?: string | null): Promise<FolderRecord>;
  // Types into the document's first paragraph as the user would.
  type(id: string, text: string, at?: number): void;
  textOf(id: string): string;
  record(id: string): Promise<DocumentRecord>;
  close(): void;
}

export const USER_ORIGIN = { key: 'y-sync$' };

export function paragraphDoc(doc: Y.Doc, text: string): void {
  const fragment = doc.getXmlFragment('content');
  const paragraph = new Y.XmlElement('paragraph');
  paragraph.insert(0, [new Y.XmlText(text)]);
  fragment.insert(fragment.length, [paragraph]);
}

export function plainText(doc: Y.Doc): string {
  return doc
    .getXmlFragment('content')
    .toArray()
    .map((node) => (node instanceof Y.XmlElement ? node.toArray().map((t) => (t instanceof Y.XmlText ? t.toString() : '')).join('') : ''))
    .join('\n');
}

export async function createSyncHarness(options: { linkedWorkspace?: boolean } = {}): Promise<SyncHarness> {
  const factory = new IDBFactory();
  const local = new MemoryStorage();
  const storage = createStorageAccess(() => local);
  const events = new EventTarget();
  const cloud = new FakeDocumentService();
  const db = new UnifiedDatabase({ indexedDB: factory, IDBKeyRange });
  const api = new ApiClient({ baseUrl: 'http://cloud.test', fetch: cloud.fetch, storage, events, isDesktopHost: () => false });
  const account = createAccountSource(storage);
  const service = new WorkspaceService({ db, api, account, events, online: true });
  const manager = new YjsDocumentManager({ indexedDB: factory, markDirty: (id) => service.markDirty(id), sessionStorage: null, eventTarget: null, startCleanupTimer: false });
  const syncOn = { value: true };
  const sync = new SelectiveSyncService({ db, service, api, account, documents: managerDocumentStore(manager), events, isGlobalSyncEnabled: () => syncOn.value, limiter: new RequestLimiter() });

  const signIn = (name = 'ann') => {
    local.setItem('cognito_access_token', `access-${name}`);
    local.setItem('auth_token', `token-${name}`);
    local.setItem('user', JSON.stringify({ id: name, email: `${name}@example.com` }));
  };
  const signOut = () => {
    for (const key of ['cognito_access_token', 'auth_token', 'user']) local.removeItem(key);
  };

  await service.init();
  const workspace = (await service.getCurrentWorkspace())!;
  const serviceWorkspaceId = extractUuid(workspace.id);
  signIn();
  if (options.linkedWorkspace !== false) {
    cloud.addWorkspace('ann', serviceWorkspaceId, workspace.name);
    await db.workspaces.update(workspace.id, { syncMode: 'cloud', syncStatus: 'synced', cloudId: serviceWorkspaceId, ownedByUserId: 'ann' });
  }

  const harness: SyncHarness = {
    cloud, db, service, manager, api, account, local, storage, events, sync, syncOn,
    workspaceId: workspace.id,
    serviceWorkspaceId,
    signIn,
    signOut,
    async addDocument(text, extra = {}) {
      const id = extra.id ?? generateDocumentId();
      const now = new Date().toISOString();
      const record: DocumentRecord = {
        id, workspaceId: workspace.id, folderId: null, title: `Doc ${text.slice(0, 10)}`, type: 'markdown', content: '', starred: false, tags: [],
        createdAt: now, updatedAt: now, syncMode: 'local-only', syncStatus: 'local', version: 1, ...extra,
      };
      await db.documents.put(record);
      const entry = manager.getDocument(extractUuid(id), { enableWebSocket: false });
      await entry.indexeddbProvider.whenSynced;
      if (text) entry.ydoc.transact(() => paragraphDoc(entry.ydoc, text), USER_ORIGIN);
      manager.releaseDocument(extractUuid(id));
      return record;
    },
    async addFolder(name, parentId = null) {
      const now = new Date().toISOString();
      const folder: FolderRecord = { id: generateFolderId(), workspaceId: workspace.id, name, icon: '📁', parentId, position: 0, isExpanded: true, createdAt: now, updatedAt: now, syncStatus: 'local', version: 1 };
      await db.folders.put(folder);
      return folder;
    },
    type(id, text, at) {
      const entry = manager.getDocumentInstance(extractUuid(id));
      if (!entry) throw new Error('document not loaded: ' + id);
      const paragraph = entry.ydoc.getXmlFragment('content').get(0) as Y.XmlElement;
      const node = paragraph.get(0) as Y.XmlText;
      entry.ydoc.transact(() => node.insert(at ?? node.length, text), USER_ORIGIN);
    },
    textOf(id) {
      const entry = manager.getDocumentInstance(extractUuid(id));
      return entry ? plainText(entry.ydoc) : '';
    },
    async record(id) {
      return (await db.documents.get(id))!;
    },
    close() {
      manager.dispose();
      db.close();
    },
  };
  return harness;
}
