import Dexie from 'dexie';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UnifiedDatabase } from './database';
import {
  LOCAL_STORAGE_MIGRATION_FLAG,
  UNIFIED_MIGRATION_FLAG,
  deleteLegacyOfflineDatabase,
  migrateLocalStorageToIndexedDB,
  migrateToUnifiedDatabase,
} from './migrations';
import { createStorageAccess, type StorageAccess } from './storage';
import { MemoryStorage } from './testing/memory-storage';

let factory: IDBFactory;
let db: UnifiedDatabase;
let local: MemoryStorage;
let storage: StorageAccess;
let logs: string[];

beforeEach(() => {
  factory = new IDBFactory();
  db = new UnifiedDatabase({ indexedDB: factory, IDBKeyRange });
  local = new MemoryStorage();
  storage = createStorageAccess(() => local);
  logs = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args.map(String).join(' ')));
  }
});
afterEach(() => {
  db.close();
  vi.restoreAllMocks();
});

const env = () => ({ db, storage, indexedDB: factory, IDBKeyRange });
const flag = async (key: string) => (await db.settings.get(key))?.value;

// Writes an older database the way earlier releases declared it.
async function writeLegacy(name: string, stores: Record<string, string>, rows: Record<string, object[]>, on: IDBFactory = factory) {
  const legacy = new Dexie(name, { indexedDB: on, IDBKeyRange });
  legacy.version(1).stores(stores);
  await legacy.open();
  for (const [table, items] of Object.entries(rows)) await legacy.table(table).bulkPut(items);
  legacy.close();
}

const GUEST_STORES = {
  workspaces: 'id, name, createdAt, updatedAt',
  folders: 'id, workspaceId, parentId, name, position',
  documents: 'id, workspaceId, folderId, title, type, starred, lastOpenedAt',
  guestUser: 'id, createdAt, lastSeenAt',
  settings: 'key',
};

describe('first start without legacy data', () => {
  it('sets both flags and leaves every table empty', async () => {
    await migrateLocalStorageToIndexedDB(env());
    await migrateToUnifiedDatabase(env());
    expect(await flag(LOCAL_STORAGE_MIGRATION_FLAG)).toBe(true);
    expect(await flag(UNIFIED_MIGRATION_FLAG)).toBe(true);
    expect(logs).toContain('ℹ️ No legacy data found, skipping migration');
    expect(logs).toContain('ℹ️ No old databases found, skipping migration');
    for (const table of [db.workspaces, db.folders, db.documents, db.guestUser, db.idMappings]) expect(await table.count()).toBe(0);
    // Run again: stops at the flag.
    await migrateLocalStorageToIndexedDB(env());
    expect(logs).toContain('✅ Migration already completed');
  });
});

describe('local-storage migration', () => {
  it('converts legacy items, skips ids already present and keeps the keys as backup', async () => {
    await db.documents.add({ id: 'doc_same', workspaceId: 'ws_x', folderId: null, title: 'Newer', type: 'markdown', content: 'keep me', starred: true, tags: [], createdAt: 'c', updatedAt: 'u', syncMode: 'local-only', syncStatus: 'local', version: 9 });
    local.setItem('kavrinel:guest:workspaces', JSON.stringify([{ id: 'ws_l', name: 'Legacy', createdAt: '2022-01-01T00:00:00.000Z', updatedAt: '2022-01-02T00:00:00.000Z', sync: { localVersion: 5, cloudId: 'dropped' } }]));
    local.setItem('kavrinel-guest-folders', JSON.stringify([{ id: 'fld_l', workspaceId: 'ws_l', name: 'F', parentId: null }]));
    local.setItem('kavrinel:guest:documents', JSON.stringify([
      { id: 'doc_same', workspaceId: 'ws_l', title: 'Older', content: 'stale' },
      { id: 'doc_l', workspaceId: 'ws_l', folderId: 'fld_l', title: 'T', type: 'markdown', createdAt: 'c', updatedAt: 'u' },
      { title: 'no id' },
    ]));

    await migrateLocalStorageToIndexedDB(env());

    expect(await db.workspaces.get('ws_l')).toEqual({ id: 'ws_l', name: 'Legacy', icon: '💻', createdAt: '2022-01-01T00:00:00.000Z', updatedAt: '2022-01-02T00:00:00.000Z', syncMode: 'local', syncStatus: 'local', version: 5 });
    expect(await db.folders.get('fld_l')).toMatchObject({ icon: '📁', position: 0, isExpanded: true, syncStatus: 'local', version: 1, parentId: null });
    expect(await db.documents.get('doc_l')).toMatchObject({ content: '', starred: false, tags: [], syncMode: 'local-only', syncStatus: 'local', version: 1 });
    const same = await db.documents.get('doc_same');
    expect(same).toMatchObject({ title: 'Newer', content: 'keep me', version: 9 });
    expect(await flag(LOCAL_STORAGE_MIGRATION_FLAG)).toBe(true);
    expect(logs).toContain('ℹ️ localStorage data kept as backup');
    expect(logs.some((l) => l.startsWith('❌ Failed to migrate documents entry:'))).toBe(true);
    expect(local.getItem('kavrinel:guest:workspaces')).not.toBeNull();
  });

  it('falls back to the single-workspace key when the workspaces entry is corrupt', async () => {
    local.setItem('kavrinel:guest:workspaces', '{not json');
    local.setItem('kavrinel-guest-workspace', JSON.stringify({ id: 'ws_single', name: 'Single', icon: '🚀' }));
    await migrateLocalStorageToIndexedDB(env());
    expect(logs.some((l) => l.startsWith('❌ Failed to parse legacy workspaces:'))).toBe(true);
    expect(await db.workspaces.get('ws_single')).toMatchObject({ name: 'Single', icon: '🚀', syncMode: 'local' });
  });

  it('treats an unparseable folders entry as absent and still migrates the rest', async () => {
    local.setItem('kavrinel:guest:folders', '[');
    local.setItem('kavrinel:guest:documents', JSON.stringify([{ id: 'doc_a', workspaceId: 'w', title: 'A' }]));
    await migrateLocalStorageToIndexedDB(env());
    expect(logs.some((l) => l.startsWith('❌ Failed to parse legacy folders:'))).toBe(true);
    expect(await db.documents.count()).toBe(1);
    expect(await flag(LOCAL_STORAGE_MIGRATION_FLAG)).toBe(true);
  });
});

describe('unified migration', () => {
  it('adds guest rows that are absent, keeps present ones, and never copies migration settings', async () => {
    await db.workspaces.add({ id: 'ws_present', name: 'Mine', icon: '📝', createdAt: 'c', updatedAt: 'u', syncMode: 'local', syncStatus: 'local', version: 3 });
    await writeLegacy('KavrinelGuest', GUEST_STORES, {
      workspaces: [{ id: 'ws_present', name: 'Theirs' }, { id: 'ws_new', name: 'New', icon: '📁', createdAt: 'c', updatedAt: 'u' }],
      folders: [{ id: 'fld_new', workspaceId: 'ws_new', name: 'F', position: 0 }],
      documents: [{ id: 'doc_new', workspaceId: 'ws_new', title: 'D', type: 'markdown' }],
      guestUser: [{ id: 'guest_1', badge: '🚀 Explorer', sessionCount: 4, createdAt: 'c', lastSeenAt: 'l' }],
      settings: [
        { key: 'lastWorkspaceId', value: 'ws_new' },
        { key: 'localStorage_to_indexeddb_migration_complete', value: true },
        { key: 'someMigrationState', value: 1 },
      ],
    });

    await migrateToUnifiedDatabase(env());

    expect((await db.workspaces.get('ws_present'))?.name).toBe('Mine');
    expect(await db.workspaces.get('ws_new')).toMatchObject({ syncMode: 'local', syncStatus: 'local', version: 1 });
    expect(await db.folders.get('fld_new')).toMatchObject({ syncStatus: 'local', version: 1, parentId: null });
    expect(await db.documents.get('doc_new')).toMatchObject({ syncMode: 'local-only', syncStatus: 'local', version: 1, folderId: null });
    expect((await db.guestUser.get('guest_1'))?.sessionCount).toBe(4);
    expect(await flag('lastWorkspaceId')).toBe('ws_new');
    expect(await db.settings.get('localStorage_to_indexeddb_migration_complete')).toBeUndefined();
    expect(await db.settings.get('someMigrationState')).toBeUndefined();
    expect(await flag(UNIFIED_MIGRATION_FLAG)).toBe(true);
    expect(logs).toContain('🔄 Starting unified DB migration...');
    expect(logs).toContain('📦 Migrating KavrinelGuest...');
    expect(logs.some((l) => l.startsWith('✅ Unified DB migration complete:'))).toBe(true);
  });

  it('links present local records from the backend cache and imports its mappings', async () => {
    await db.workspaces.add({ id: 'ws_1', name: 'W', icon: '📝', createdAt: 'c', updatedAt: 'u', syncMode: 'local', syncStatus: 'local', version: 1 });
    await db.documents.add({ id: 'doc_1', workspaceId: 'ws_1', folderId: null, title: 'D', type: 'markdown', content: 'x', starred: false, tags: [], createdAt: 'c', updatedAt: 'u', syncMode: 'local-only', syncStatus: 'local', version: 1 });
    await db.idMappings.add({ localId: 'ws_mapped', cloudId: 'already', entityType: 'workspace', createdAt: 'old' });
    await writeLegacy('KavrinelBackendCache', { ...GUEST_STORES, workspaceMappings: 'localId, cloudId, name' }, {
      workspaces: [
        { id: 'ws_1', syncStatus: 'synced', cloudId: 'c-ws1', lastSyncedAt: '2024-01-01T00:00:00.000Z' },
        { id: 'ws_cached', name: 'Cached' },
      ],
      documents: [
        { id: 'doc_1', syncStatus: 'synced', cloudId: 'c-doc1', lastSyncedAt: 't', yjsVersion: 7, yjsStateB64: 'AAA=' },
        { id: 'doc_cached', workspaceId: 'ws_cached', title: 'C' },
      ],
      folders: [{ id: 'fld_cached', workspaceId: 'ws_cached', name: 'F' }],
      workspaceMappings: [
        { localId: 'ws_mapped', cloudId: 'other' },
        { localId: 'ws_1', cloudId: 'c-ws1', name: 'W' },
      ],
    });

    await migrateToUnifiedDatabase(env());

    expect(await db.workspaces.get('ws_1')).toMatchObject({ syncMode: 'cloud', syncStatus: 'synced', cloudId: 'c-ws1', lastSyncedAt: '2024-01-01T00:00:00.000Z' });
    expect(await db.workspaces.get('ws_cached')).toMatchObject({ syncMode: 'cloud', syncStatus: 'synced', version: 1 });
    expect(await db.documents.get('doc_1')).toMatchObject({ syncMode: 'cloud-enabled', syncStatus: 'synced', cloudId: 'c-doc1', yjsVersion: 7, yjsStateB64: 'AAA=', content: 'x' });
    expect(await db.documents.get('doc_cached')).toMatchObject({ syncMode: 'cloud-enabled', syncStatus: 'synced' });
    expect(await db.folders.get('fld_cached')).toMatchObject({ syncStatus: 'synced', version: 1 });
    expect((await db.idMappings.get('ws_mapped'))?.cloudId).toBe('already');
    expect(await db.idMappings.get('ws_1')).toMatchObject({ cloudId: 'c-ws1', entityType: 'workspace' });
  });

  it('migrates the mapping databases even when KavrinelGuest cannot be opened, and sets the flag', async () => {
    await writeLegacy('KavrinelGuest', GUEST_STORES, { workspaces: [{ id: 'ws_g' }] });
    await writeLegacy('KavrinelWorkspaceMappings', { mappings: 'localId, cloudId, name' }, { mappings: [{ localId: 'ws_a', cloudId: 'A', createdAt: '2021-01-01T00:00:00.000Z' }] });
    await writeLegacy('KavrinelDocumentMappings', { mappings: 'localId, cloudId' }, { mappings: [{ localId: 'doc_b', cloudId: 'B' }] });
    const refusing = {
      open: (name: string, version?: number) => {
        if (name === 'KavrinelGuest') throw new DOMException('simulated open failure', 'UnknownError');
        return version === undefined ? factory.open(name) : factory.open(name, version);
      },
      deleteDatabase: (name: string) => factory.deleteDatabase(name),
      cmp: (a: unknown, b: unknown) => factory.cmp(a, b),
      databases: () => factory.databases(),
    } as unknown as IDBFactory;

    await migrateToUnifiedDatabase({ ...env(), indexedDB: refusing });

    expect(logs.some((l) => l.startsWith('⚠️ KavrinelGuest migration error (continuing):'))).toBe(true);
    expect(await db.workspaces.get('ws_g')).toBeUndefined();
    expect(await db.idMappings.get('ws_a')).toEqual({ localId: 'ws_a', cloudId: 'A', entityType: 'workspace', createdAt: '2021-01-01T00:00:00.000Z' });
    expect(await db.idMappings.get('doc_b')).toMatchObject({ cloudId: 'B', entityType: 'document' });
    expect(await flag(UNIFIED_MIGRATION_FLAG)).toBe(true);
  });

  it('leaves the flag unset when the databases cannot be listed, so the next start retries', async () => {
    const unlistable = { databases: () => Promise.reject(new Error('nope')) } as unknown as IDBFactory;
    await migrateToUnifiedDatabase({ ...env(), indexedDB: unlistable });
    expect(logs.some((l) => l.startsWith('❌ Unified DB migration failed:'))).toBe(true);
    expect(await flag(UNIFIED_MIGRATION_FLAG)).toBeUndefined();
    await writeLegacy('KavrinelDocumentMappings', { mappings: 'localId, cloudId' }, { mappings: [{ localId: 'doc_b', cloudId: 'B' }] });
    await migrateToUnifiedDatabase(env());
    expect(await flag(UNIFIED_MIGRATION_FLAG)).toBe(true);
    expect(await db.idMappings.count()).toBe(1);
  });

  it('stops at once when flagged, without opening the old databases', async () => {
    await db.settings.put({ key: UNIFIED_MIGRATION_FLAG, value: true });
    await writeLegacy('KavrinelDocumentMappings', { mappings: 'localId, cloudId' }, { mappings: [{ localId: 'doc_b', cloudId: 'B' }] });
    await migrateToUnifiedDatabase(env());
    expect(await db.idMappings.count()).toBe(0);
  });
});

describe('deleteLegacyOfflineDatabase', () => {
  it('deletes KavrinelOfflineDB and ignores its absence', async () => {
    await writeLegacy('KavrinelOfflineDB', { items: 'id' }, { items: [{ id: 1 }] });
    expect((await factory.databases()).map((d) => d.name)).toContain('KavrinelOfflineDB');
    await deleteLegacyOfflineDatabase({ indexedDB: factory });
    expect((await factory.databases()).map((d) => d.name)).not.toContain('KavrinelOfflineDB');
    await deleteLegacyOfflineDatabase({ indexedDB: factory });
    await deleteLegacyOfflineDatabase({ indexedDB: { deleteDatabase: () => { throw new Error('x'); } } as unknown as IDBFactory });
  });
});
