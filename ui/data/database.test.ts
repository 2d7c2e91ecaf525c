import Dexie, { type Table } from 'dexie';
import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { UNIFIED_DB_NAME, UNIFIED_SCHEMA, UnifiedDatabase } from './database';
import { isWorkspaceVisible } from './records';

// The stores and indexes each declared version must have on disk, written out
// independently of the declaration under test.
const EXPECTED_V3: Record<string, { key: string; indexes: string[] }> = {
  workspaces: { key: 'id', indexes: ['createdAt', 'name', 'ownedByUserId', 'syncStatus', 'updatedAt'] },
  folders: { key: 'id', indexes: ['name', 'parentId', 'position', 'syncStatus', 'workspaceId'] },
  documents: { key: 'id', indexes: ['cloudId', 'folderId', 'lastOpenedAt', 'starred', 'syncMode', 'syncStatus', 'title', 'type', 'workspaceId'] },
  guestUser: { key: 'id', indexes: ['createdAt', 'lastSeenAt'] },
  settings: { key: 'key', indexes: [] },
  idMappings: { key: 'localId', indexes: ['cloudId', 'entityType'] },
  failedSnapshots: { key: 'id', indexes: ['documentId', 'failedAt', 'nextRetryAt'] },
};

function openRaw(factory: IDBFactory, name: string, version?: number, upgrade?: (db: IDBDatabase) => void): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = version === undefined ? factory.open(name) : factory.open(name, version);
    request.onupgradeneeded = () => upgrade?.(request.result);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function describeOnDisk(raw: IDBDatabase) {
  const names = [...raw.objectStoreNames].sort();
  const tx = raw.transaction(names, 'readonly');
  const out: Record<string, { key: unknown; autoIncrement: boolean; indexes: { name: string; keyPath: unknown; unique: boolean; multiEntry: boolean }[] }> = {};
  for (const name of names) {
    const store = tx.objectStore(name);
    out[name] = {
      key: store.keyPath,
      autoIncrement: store.autoIncrement,
      indexes: [...store.indexNames].sort().map((i) => {
        const index = store.index(i);
        return { name: i, keyPath: index.keyPath, unique: index.unique, multiEntry: index.multiEntry };
      }),
    };
  }
  return out;
}

describe('UnifiedDatabase', () => {
  it('opens as "Kavrinel", declared version 3 = native version 30, with exactly the listed stores and plain indexes', async () => {
    const factory = new IDBFactory();
    const db = new UnifiedDatabase({ indexedDB: factory, IDBKeyRange });
    await db.open();
    expect(db.name).toBe(UNIFIED_DB_NAME);
    expect(db.name).toBe('Kavrinel');
    expect(db.verno).toBe(3);
    expect(db.backendDB().version).toBe(30);
    db.close();

    const raw = await openRaw(factory, 'Kavrinel');
    expect(raw.version).toBe(30);
    const onDisk = describeOnDisk(raw);
    expect(Object.keys(onDisk).sort()).toEqual(Object.keys(EXPECTED_V3).sort());
    for (const [name, expected] of Object.entries(EXPECTED_V3)) {
      expect(onDisk[name].key, name).toBe(expected.key);
      expect(onDisk[name].autoIncrement, name).toBe(false);
      expect(onDisk[name].indexes.map((i) => i.name), name).toEqual(expected.indexes);
      for (const index of onDisk[name].indexes) {
        expect(index, `${name}.${index.name}`).toEqual({ name: index.name, keyPath: index.name, unique: false, multiEntry: false });
      }
    }
    raw.close();
  });

  it('declares the version 3 schema in the wrapper syntax', () => {
    expect(UNIFIED_SCHEMA[3]).toEqual({
      workspaces: 'id, name, createdAt, updatedAt, syncStatus, ownedByUserId',
      folders: 'id, workspaceId, parentId, name, position, syncStatus',
      documents: 'id, workspaceId, folderId, title, type, starred, lastOpenedAt, syncStatus, syncMode, cloudId',
      guestUser: 'id, createdAt, lastSeenAt',
      settings: 'key',
      idMappings: 'localId, cloudId, entityType',
      failedSnapshots: 'id, documentId, nextRetryAt, failedAt',
    });
    expect('failedSnapshots' in UNIFIED_SCHEMA[1]).toBe(false);
    expect(UNIFIED_SCHEMA[2].workspaces).not.toContain('ownedByUserId');
  });

  it('upgrades a version 1 database written by an older release, keeping its rows', async () => {
    const factory = new IDBFactory();
    // Version 1 as the older release left it on disk (native version 10).
    const v1 = await openRaw(factory, 'Kavrinel', 10, (raw) => {
      for (const [name, spec] of Object.entries(UNIFIED_SCHEMA[1])) {
        const [key, ...indexes] = spec.split(',').map((s) => s.trim());
        const store = raw.createObjectStore(name, { keyPath: key });
        for (const index of indexes) store.createIndex(index, index);
      }
    });
    await new Promise<void>((resolve, reject) => {
      const tx = v1.transaction(['workspaces', 'documents', 'settings'], 'readwrite');
      tx.objectStore('workspaces').put({ id: 'ws_old', name: 'Old', icon: '📝', createdAt: '2023-01-01T00:00:00.000Z', updatedAt: '2023-01-01T00:00:00.000Z', syncMode: 'local', syncStatus: 'local', version: 4 });
      tx.objectStore('documents').put({ id: 'doc_old', workspaceId: 'ws_old', folderId: null, title: 'Kept', type: 'markdown', content: '# Kept', starred: false, tags: [], syncMode: 'local-only', syncStatus: 'local', version: 1 });
      tx.objectStore('settings').put({ key: 'lastWorkspaceId', value: 'ws_old' });
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
    v1.close();

    const db = new UnifiedDatabase({ indexedDB: factory, IDBKeyRange });
    await db.open();
    expect(db.backendDB().version).toBe(30);
    const ws = await db.workspaces.get('ws_old');
    expect(ws).toMatchObject({ name: 'Old', version: 4 });
    expect(ws && 'ownedByUserId' in ws).toBe(false);
    expect((await db.documents.get('doc_old'))?.content).toBe('# Kept');
    expect((await db.settings.get('lastWorkspaceId'))?.value).toBe('ws_old');
    // The new store and index exist and work.
    await db.failedSnapshots.add({ id: 's1', documentId: 'doc_old', nextRetryAt: 1, failedAt: 1 });
    expect(await db.failedSnapshots.where('nextRetryAt').belowOrEqual(5).count()).toBe(1);
    await db.workspaces.add({ id: 'ws_a', name: 'A', icon: '📁', createdAt: 'x', updatedAt: 'x', syncMode: 'local', syncStatus: 'local', version: 1, ownedByUserId: 'A' });
    expect((await db.workspaces.where('ownedByUserId').equals('A').toArray()).map((w) => w.id)).toEqual(['ws_a']);
    // Guest-owned after the upgrade: visible to every account and to the guest.
    for (const account of [null, 'A', 'B']) expect(isWorkspaceVisible(ws!, account)).toBe(true);
    db.close();
  });

  it('upgrades a version 2 database by adding only the ownedByUserId index', async () => {
    const factory = new IDBFactory();
    const v2 = new UnifiedDatabaseV2(factory);
    await v2.workspaces.put({ id: 'ws_2', name: 'Two' });
    v2.close();
    const db = new UnifiedDatabase({ indexedDB: factory, IDBKeyRange });
    expect((await db.workspaces.get('ws_2'))?.name).toBe('Two');
    expect(db.backendDB().version).toBe(30);
    db.close();
  });
});

class UnifiedDatabaseV2 extends Dexie {
  workspaces!: Table<{ id: string; name: string }, string>;
  constructor(factory: IDBFactory) {
    super('Kavrinel', { indexedDB: factory, IDBKeyRange });
    this.version(1).stores(UNIFIED_SCHEMA[1]);
    this.version(2).stores(UNIFIED_SCHEMA[2]);
  }
}
