// @vitest-environment jsdom
// Deleting documents, through the production collaborative store and version
// history: nothing of a deleted document's text may stay on the device.
import 'fake-indexeddb/auto';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StateStorage } from 'zustand/middleware';
import { createAccountSource } from '../../cloud/session-store';
import { documentDatabaseName } from '../collab/persistence';
import { yjsDocumentManager } from '../collab/yjsDocumentManager';
import { UnifiedDatabase } from '../database';
import { useFolderList, type FolderListValue } from '../folders/useFolderList';
import { VERSION_LIST_PREFIX, versionHistoryStore } from '../history/versionHistoryStore';
import { extractUuid } from '../ids';
import { createStorageAccess } from '../storage';
import { SyncProvider } from '../sync-context';
import { createTabStore, type TabStore } from '../tabs/tabStore';
import { MemoryStorage } from '../testing/memory-storage';
import { WorkspaceDataProvider } from '../workspace-context';
import { WorkspaceService, type WorkspaceApi } from '../workspace-service';
import { DocumentDataProvider, useDocumentData, type DocumentDataValue } from './DocumentDataProvider';

// Signed out: the service is never reached.
const offlineApi: WorkspaceApi = {
  get: () => Promise.reject(new Error('offline')),
  post: () => Promise.reject(new Error('offline')),
  patch: () => Promise.reject(new Error('offline')),
  delete: () => Promise.reject(new Error('offline')),
};

let db: UnifiedDatabase;
let service: WorkspaceService;
let events: EventTarget;
let tabs: TabStore;
let data: DocumentDataValue;
let folders: FolderListValue;

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  db = new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange });
  events = new EventTarget();
  service = new WorkspaceService({ db, api: offlineApi, account: createAccountSource(createStorageAccess(() => new MemoryStorage())), events, online: true });
  await service.init();
  const map = new Map<string, string>();
  const storage: StateStorage = { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
  tabs = createTabStore(() => storage);
});

afterEach(() => {
  cleanup();
  yjsDocumentManager.destroyAll();
  localStorage.clear();
  db.close();
  vi.restoreAllMocks();
});

function Probe() {
  data = useDocumentData();
  folders = useFolderList({ service, api: offlineApi, tabs, events });
  return null;
}

async function mount() {
  render(
    <SyncProvider service={service} isAuthenticated={false} events={events} hooks={{ runBatchSync: null }}>
      <WorkspaceDataProvider service={service} storage={createStorageAccess(() => new MemoryStorage())} events={events}>
        <DocumentDataProvider environment={{ service, api: offlineApi, tabs, events, isGlobalSyncOnline: () => true }}>
          <Probe />
        </DocumentDataProvider>
      </WorkspaceDataProvider>
    </SyncProvider>,
  );
  await waitFor(() => expect(data.localLoaded && data.cloudFetched).toBe(true));
}

async function storedDatabases(): Promise<string[]> {
  return (await indexedDB.databases()).map((info) => info.name ?? '');
}

// Gives a document what an edit and two imports over it leave on the device;
// returns the names of the databases that hold its text.
async function writeTextOf(id: string): Promise<string[]> {
  const bare = extractUuid(id);
  yjsDocumentManager.getDocument(bare).ydoc.getText('_init_markdown').insert(0, `<p>${id}</p>`);
  yjsDocumentManager.releaseDocument(bare);
  expect(await versionHistoryStore.createVersion(id, `first import of ${id}`)).toBe(2);
  expect(await versionHistoryStore.createVersion(id, `second import of ${id}`)).toBe(3);
  for (const open of yjsDocumentManager.getActiveDocuments()) await yjsDocumentManager.getDocumentInstance(open)!.indexeddbProvider.whenPersisted();
  const names = [documentDatabaseName(bare), `kavrinel-${id}-v2`, `kavrinel-${id}-v3`];
  expect(await storedDatabases()).toEqual(expect.arrayContaining(names));
  expect(localStorage.getItem(VERSION_LIST_PREFIX + id)).not.toBeNull();
  return names;
}

async function expectGone(id: string, names: string[]) {
  const left = await storedDatabases();
  for (const name of names) expect(left).not.toContain(name);
  expect(localStorage.getItem(VERSION_LIST_PREFIX + id)).toBeNull();
}

async function expectKept(id: string, names: string[]) {
  expect(await storedDatabases()).toEqual(expect.arrayContaining(names));
  expect(versionHistoryStore.getVersions(id).versions.map((v) => v.versionNumber)).toEqual([2, 3]);
}

describe('deleting documents removes their text from the device', () => {
  it('a single delete removes the collaborative database, the import versions and their list', async () => {
    await mount();
    const gone = await act(() => data.createDocument('markdown', 'Gone'));
    const kept = await act(() => data.createDocument('markdown', 'Kept'));
    const goneNames = await writeTextOf(gone.id);
    const keptNames = await writeTextOf(kept.id);

    await act(() => data.deleteDocument(gone.id));

    expect(await db.documents.get(gone.id)).toBeUndefined();
    await expectGone(gone.id, goneNames);
    await expectKept(kept.id, keptNames);
  });

  it('a cascade folder delete does the same for every document below the folder', async () => {
    await mount();
    const top = await act(() => folders.createFolder({ name: 'Top' }));
    const sub = await act(() => folders.createFolder({ name: 'Sub', parent_id: top.id }));
    const inTop = await act(() => data.createDocument('markdown', 'In top', '', top.id));
    const inSub = await act(() => data.createDocument('markdown', 'In sub', '', sub.id));
    const outside = await act(() => data.createDocument('markdown', 'Outside'));
    const topNames = await writeTextOf(inTop.id);
    const subNames = await writeTextOf(inSub.id);
    const outsideNames = await writeTextOf(outside.id);

    await act(() => folders.deleteFolder(top.id, true));

    expect((await db.documents.toArray()).map((d) => d.id)).toEqual([outside.id]);
    await expectGone(inTop.id, topNames);
    await expectGone(inSub.id, subNames);
    await expectKept(outside.id, outsideNames);
  });
});
