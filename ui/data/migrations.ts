// One-time moves of data that earlier releases kept elsewhere (browser local storage,
// four older IndexedDB databases) into the unified database. Both run at every start
// and stop at once when their flag says they are done; neither ever writes the old
// places, so a failed run loses nothing and the next start retries.

import Dexie from 'dexie';
import { db as defaultDb, type UnifiedDatabase } from './database';
import type { DocumentRecord, FolderRecord, GuestUserRecord, IdMapping, WorkspaceRecord } from './records';
import { nowIso } from './records';
import { safeStorage, type StorageAccess } from './storage';

export const LOCAL_STORAGE_MIGRATION_FLAG = 'localStorage_to_indexeddb_migration_complete';
export const UNIFIED_MIGRATION_FLAG = 'unified_db_migration_complete';

export const LEGACY_STORAGE_KEYS = {
  workspaces: 'kavrinel:guest:workspaces',
  singleWorkspace: 'kavrinel-guest-workspace',
  folders: 'kavrinel:guest:folders',
  foldersOld: 'kavrinel-guest-folders',
  documents: 'kavrinel:guest:documents',
  documentsOld: 'kavrinel-guest-documents',
} as const;

export const LEGACY_DATABASES = [
  'KavrinelGuest',
  'KavrinelBackendCache',
  'KavrinelWorkspaceMappings',
  'KavrinelDocumentMappings',
] as const;
export const OFFLINE_DB_NAME = 'KavrinelOfflineDB';

export interface MigrationEnvironment {
  db: UnifiedDatabase;
  indexedDB: IDBFactory;
  IDBKeyRange: typeof IDBKeyRange;
  storage: StorageAccess;
}

function environment(overrides: Partial<MigrationEnvironment> = {}): MigrationEnvironment {
  return {
    db: overrides.db ?? defaultDb,
    indexedDB: overrides.indexedDB ?? globalThis.indexedDB,
    IDBKeyRange: overrides.IDBKeyRange ?? globalThis.IDBKeyRange,
    storage: overrides.storage ?? safeStorage,
  };
}

async function readFlag(database: UnifiedDatabase, key: string): Promise<boolean> {
  try {
    return (await database.settings.get(key))?.value === true;
  } catch {
    return false;
  }
}

// Legacy objects kept sync state in a nested `sync` object; only its localVersion
// survives.
type Legacy = Record<string, unknown> & { sync?: { localVersion?: number } };

const legacyVersion = (item: Legacy): number =>
  typeof item.sync?.localVersion === 'number' ? item.sync.localVersion : 1;

function str(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

function parseLegacyList(text: string | null, errorLog: string): Legacy[] | null {
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) throw new Error('not a list');
    return parsed.filter((x): x is Legacy => !!x && typeof x === 'object');
  } catch (error) {
    console.error(errorLog, error);
    return null;
  }
}

function readLegacyWorkspaces(storage: StorageAccess): Legacy[] {
  const list = parseLegacyList(storage.getItem(LEGACY_STORAGE_KEYS.workspaces), '❌ Failed to parse legacy workspaces:');
  if (list) return list;
  const single = storage.getItem(LEGACY_STORAGE_KEYS.singleWorkspace);
  if (single === null) return [];
  try {
    const parsed: unknown = JSON.parse(single);
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error('not a workspace');
    return [parsed as Legacy];
  } catch (error) {
    console.error('❌ Failed to parse older workspace:', error);
    return [];
  }
}

function fromLegacyWorkspace(item: Legacy): WorkspaceRecord {
  return {
    id: item.id as string,
    name: str(item.name) ?? '',
    icon: str(item.icon) || '💻',
    createdAt: str(item.createdAt) ?? nowIso(),
    updatedAt: str(item.updatedAt) ?? nowIso(),
    syncMode: 'local',
    syncStatus: 'local',
    version: legacyVersion(item),
  };
}

function fromLegacyFolder(item: Legacy): FolderRecord {
  return {
    id: item.id as string,
    workspaceId: item.workspaceId as string,
    name: str(item.name) ?? '',
    icon: str(item.icon) || '📁',
    parentId: str(item.parentId) ?? null,
    position: typeof item.position === 'number' ? item.position : 0,
    isExpanded: typeof item.isExpanded === 'boolean' ? item.isExpanded : true,
    createdAt: str(item.createdAt) ?? nowIso(),
    updatedAt: str(item.updatedAt) ?? nowIso(),
    syncStatus: 'local',
    version: legacyVersion(item),
  };
}

function fromLegacyDocument(item: Legacy): DocumentRecord {
  const record: DocumentRecord = {
    id: item.id as string,
    workspaceId: item.workspaceId as string,
    folderId: str(item.folderId) ?? null,
    title: str(item.title) ?? '',
    type: (str(item.type) as DocumentRecord['type']) ?? 'markdown',
    content: str(item.content) ?? '',
    starred: typeof item.starred === 'boolean' ? item.starred : false,
    tags: Array.isArray(item.tags) ? (item.tags as string[]) : [],
    createdAt: str(item.createdAt) ?? nowIso(),
    updatedAt: str(item.updatedAt) ?? nowIso(),
    syncMode: 'local-only',
    syncStatus: 'local',
    version: legacyVersion(item),
  };
  const opened = str(item.lastOpenedAt);
  if (opened) record.lastOpenedAt = opened;
  return record;
}

// migrateLocalStorageToIndexedDB copies the guest library of the oldest releases out
// of local storage. The legacy keys stay in place as a backup.
export async function migrateLocalStorageToIndexedDB(overrides: Partial<MigrationEnvironment> = {}): Promise<void> {
  const { db, storage } = environment(overrides);
  if (await readFlag(db, LOCAL_STORAGE_MIGRATION_FLAG)) {
    console.log('✅ Migration already completed');
    return;
  }
  try {
    const workspaces = readLegacyWorkspaces(storage);
    const folders =
      parseLegacyList(storage.getItem(LEGACY_STORAGE_KEYS.folders) ?? storage.getItem(LEGACY_STORAGE_KEYS.foldersOld), '❌ Failed to parse legacy folders:') ?? [];
    const documents =
      parseLegacyList(storage.getItem(LEGACY_STORAGE_KEYS.documents) ?? storage.getItem(LEGACY_STORAGE_KEYS.documentsOld), '❌ Failed to parse legacy documents:') ?? [];

    if (!workspaces.length && !folders.length && !documents.length) {
      console.log('ℹ️ No legacy data found, skipping migration');
      await db.settings.put({ key: LOCAL_STORAGE_MIGRATION_FLAG, value: true });
      return;
    }

    console.log('📦 Migrating legacy localStorage data to IndexedDB...');
    const counts = { workspaces: 0, folders: 0, documents: 0 };
    const copy = async <T extends { id: string }>(
      items: Legacy[],
      kind: keyof typeof counts,
      table: { get(id: string): Promise<T | undefined>; add(item: T): Promise<unknown> },
      convert: (item: Legacy) => T,
    ) => {
      for (const item of items) {
        try {
          const id = item.id;
          if (typeof id !== 'string' || !id) throw new Error('legacy entry without an id');
          if (await table.get(id)) {
            console.log(`⏭️ Skipping ${kind} ${id}: already present`);
            continue;
          }
          await table.add(convert(item));
          counts[kind]++;
        } catch (error) {
          console.error(`❌ Failed to migrate ${kind} entry:`, error);
        }
      }
    };
    await copy(workspaces, 'workspaces', db.workspaces, fromLegacyWorkspace);
    await copy(folders, 'folders', db.folders, fromLegacyFolder);
    await copy(documents, 'documents', db.documents, fromLegacyDocument);

    await db.settings.put({ key: LOCAL_STORAGE_MIGRATION_FLAG, value: true });
    console.log(`✅ Migrated ${counts.workspaces} workspace(s), ${counts.folders} folder(s), ${counts.documents} document(s)`);
    console.log('ℹ️ localStorage data kept as backup');
  } catch (error) {
    console.error('❌ Migration failed:', error);
    throw error;
  }
}

// ---- unified migration ------------------------------------------------------

type Row = Record<string, unknown>;

interface UnifiedCounts {
  workspaces: number;
  folders: number;
  documents: number;
  guestUsers: number;
  idMappings: number;
}

async function listDatabaseNames(factory: IDBFactory): Promise<string[]> {
  if (typeof factory.databases !== 'function') throw new Error('This platform cannot list its IndexedDB databases');
  const infos = await factory.databases();
  return infos.map((info) => info.name).filter((name): name is string => !!name);
}

// Reads every listed table of an older database whole (tables it does not have read
// as empty), opening it without declaring a schema so that nothing is upgraded.
async function readLegacyDatabase(env: MigrationEnvironment, name: string, tables: string[]): Promise<Record<string, Row[]>> {
  const legacy = new Dexie(name, { indexedDB: env.indexedDB, IDBKeyRange: env.IDBKeyRange });
  try {
    await legacy.open();
    const present = new Set(legacy.tables.map((t) => t.name));
    const out: Record<string, Row[]> = {};
    for (const table of tables) out[table] = present.has(table) ? await legacy.table<Row>(table).toArray() : [];
    return out;
  } finally {
    legacy.close();
  }
}

async function addIfAbsent<T>(table: { get(key: string): Promise<T | undefined>; add(item: T): Promise<unknown> }, key: unknown, item: T): Promise<boolean> {
  if (typeof key !== 'string' || !key) return false;
  if (await table.get(key)) return false;
  await table.add(item);
  return true;
}

async function addMapping(database: UnifiedDatabase, row: Row, entityType: IdMapping['entityType'], keepCreatedAt: boolean): Promise<boolean> {
  const localId = row.localId;
  if (typeof localId !== 'string' || !localId || typeof row.cloudId !== 'string') return false;
  const createdAt = keepCreatedAt && typeof row.createdAt === 'string' ? row.createdAt : nowIso();
  return addIfAbsent(database.idMappings, localId, { localId, cloudId: row.cloudId, entityType, createdAt });
}

async function migrateGuestDatabase(env: MigrationEnvironment, counts: UnifiedCounts): Promise<void> {
  console.log('📦 Migrating KavrinelGuest...');
  const data = await readLegacyDatabase(env, 'KavrinelGuest', ['guestUser', 'workspaces', 'folders', 'documents', 'settings']);
  const { db } = env;
  for (const row of data.guestUser) {
    if (await addIfAbsent(db.guestUser, row.id, row as unknown as GuestUserRecord)) counts.guestUsers++;
  }
  for (const row of data.workspaces) {
    const record = { ...row, syncMode: row.syncMode ?? 'local', syncStatus: row.syncStatus ?? 'local', version: row.version ?? 1 };
    if (await addIfAbsent(db.workspaces, row.id, record as unknown as WorkspaceRecord)) counts.workspaces++;
  }
  for (const row of data.folders) {
    const record = { ...row, parentId: row.parentId ?? null, syncStatus: row.syncStatus ?? 'local', version: row.version ?? 1 };
    if (await addIfAbsent(db.folders, row.id, record as unknown as FolderRecord)) counts.folders++;
  }
  for (const row of data.documents) {
    const record = {
      ...row,
      folderId: row.folderId ?? null,
      syncMode: row.syncMode ?? 'local-only',
      syncStatus: row.syncStatus ?? 'local',
      version: row.version ?? 1,
    };
    if (await addIfAbsent(db.documents, row.id, record as unknown as DocumentRecord)) counts.documents++;
  }
  for (const row of data.settings) {
    // Migration flags of the old database say nothing about this one.
    if (typeof row.key !== 'string' || row.key.toLowerCase().includes('migration')) continue;
    await db.settings.put({ key: row.key, value: row.value });
  }
}

async function migrateBackendCache(env: MigrationEnvironment, counts: UnifiedCounts): Promise<void> {
  console.log('📦 Migrating KavrinelBackendCache...');
  const data = await readLegacyDatabase(env, 'KavrinelBackendCache', ['workspaces', 'folders', 'documents', 'settings', 'workspaceMappings']);
  const { db } = env;
  for (const row of data.workspaces) {
    if (typeof row.id !== 'string' || !row.id) continue;
    const present = await db.workspaces.get(row.id);
    if (present) {
      if (present.syncStatus === 'local' && row.syncStatus === 'synced') {
        await db.workspaces.update(row.id, {
          syncMode: 'cloud',
          syncStatus: 'synced',
          lastSyncedAt: row.lastSyncedAt as string | undefined,
          cloudId: row.cloudId as string | undefined,
        });
        counts.workspaces++;
      }
      continue;
    }
    await db.workspaces.add({ ...row, syncMode: row.syncMode ?? 'cloud', syncStatus: row.syncStatus ?? 'synced', version: row.version ?? 1 } as unknown as WorkspaceRecord);
    counts.workspaces++;
  }
  for (const row of data.folders) {
    const record = { ...row, parentId: row.parentId ?? null, syncStatus: row.syncStatus ?? 'synced', version: row.version ?? 1 };
    if (await addIfAbsent(db.folders, row.id, record as unknown as FolderRecord)) counts.folders++;
  }
  for (const row of data.documents) {
    if (typeof row.id !== 'string' || !row.id) continue;
    const present = await db.documents.get(row.id);
    if (present) {
      if (present.syncStatus === 'local') {
        await db.documents.update(row.id, {
          syncMode: 'cloud-enabled',
          syncStatus: 'synced',
          lastSyncedAt: row.lastSyncedAt as string | undefined,
          cloudId: row.cloudId as string | undefined,
          yjsVersion: row.yjsVersion as number | undefined,
          yjsStateB64: row.yjsStateB64 as string | undefined,
        });
        counts.documents++;
      }
      continue;
    }
    await db.documents.add({
      ...row,
      folderId: row.folderId ?? null,
      syncMode: row.syncMode ?? 'cloud-enabled',
      syncStatus: row.syncStatus ?? 'synced',
      version: row.version ?? 1,
    } as unknown as DocumentRecord);
    counts.documents++;
  }
  for (const row of data.workspaceMappings) {
    if (await addMapping(db, row, 'workspace', false)) counts.idMappings++;
  }
}

async function migrateMappingDatabase(env: MigrationEnvironment, name: string, entityType: IdMapping['entityType'], counts: UnifiedCounts): Promise<void> {
  console.log(`📦 Migrating ${name}...`);
  const data = await readLegacyDatabase(env, name, ['mappings']);
  for (const row of data.mappings) {
    if (await addMapping(env.db, row, entityType, true)) counts.idMappings++;
  }
}

// migrateToUnifiedDatabase gathers the four older IndexedDB databases into the
// unified one. A source that fails is skipped; the old databases are never deleted.
export async function migrateToUnifiedDatabase(overrides: Partial<MigrationEnvironment> = {}): Promise<void> {
  const env = environment(overrides);
  if (await readFlag(env.db, UNIFIED_MIGRATION_FLAG)) return;
  try {
    const existing = new Set(await listDatabaseNames(env.indexedDB));
    const sources = LEGACY_DATABASES.filter((name) => existing.has(name));
    if (!sources.length) {
      console.log('ℹ️ No old databases found, skipping migration');
      await env.db.settings.put({ key: UNIFIED_MIGRATION_FLAG, value: true });
      return;
    }
    console.log('🔄 Starting unified DB migration...');
    const counts: UnifiedCounts = { workspaces: 0, folders: 0, documents: 0, guestUsers: 0, idMappings: 0 };
    for (const name of sources) {
      try {
        if (name === 'KavrinelGuest') await migrateGuestDatabase(env, counts);
        else if (name === 'KavrinelBackendCache') await migrateBackendCache(env, counts);
        else if (name === 'KavrinelWorkspaceMappings') await migrateMappingDatabase(env, name, 'workspace', counts);
        else await migrateMappingDatabase(env, name, 'document', counts);
      } catch (error) {
        console.warn(`⚠️ ${name} migration error (continuing):`, error);
      }
    }
    await env.db.settings.put({ key: UNIFIED_MIGRATION_FLAG, value: true });
    console.log('✅ Unified DB migration complete:', counts);
  } catch (error) {
    // The flag stays unset, so the next start tries again; start-up goes on.
    console.error('❌ Unified DB migration failed:', error);
  }
}

// deleteLegacyOfflineDatabase removes a database of an old offline mode that holds
// nothing worth reading; failures do not matter.
export function deleteLegacyOfflineDatabase(overrides: Partial<Pick<MigrationEnvironment, 'indexedDB'>> = {}): Promise<void> {
  const factory = overrides.indexedDB ?? globalThis.indexedDB;
  return new Promise<void>((resolve) => {
    try {
      const request = factory.deleteDatabase(OFFLINE_DB_NAME);
      request.onsuccess = () => resolve();
      request.onerror = () => resolve();
      // Another tab may still hold it open; do not hold up start-up for that.
      request.onblocked = () => resolve();
    } catch {
      resolve();
    }
  });
}
