// The one IndexedDB database of the local library. Dexie opens declared version n as
// native IndexedDB version 10 × n, so declared 3 is native 30 on disk.

import Dexie, { type DexieOptions, type Table } from 'dexie';
import type { DocumentRecord, FolderRecord, GuestUserRecord, IdMapping, SettingEntry, WorkspaceRecord } from './records';

export const UNIFIED_DB_NAME = 'Kavrinel';

// A document snapshot that failed to reach the service and waits for a retry. Its
// owner is the backup queue; only the indexed fields are fixed here.
export interface FailedSnapshotRecord {
  id: string;
  documentId: string;
  nextRetryAt: number;
  failedAt: number;
  [field: string]: unknown;
}

const V1_STORES = {
  workspaces: 'id, name, createdAt, updatedAt, syncStatus',
  folders: 'id, workspaceId, parentId, name, position, syncStatus',
  documents: 'id, workspaceId, folderId, title, type, starred, lastOpenedAt, syncStatus, syncMode, cloudId',
  guestUser: 'id, createdAt, lastSeenAt',
  settings: 'key',
  idMappings: 'localId, cloudId, entityType',
};

const V2_STORES = { ...V1_STORES, failedSnapshots: 'id, documentId, nextRetryAt, failedAt' };

const V3_STORES = { ...V2_STORES, workspaces: 'id, name, createdAt, updatedAt, syncStatus, ownedByUserId' };

// Declared schemas by version; none carries a data upgrade: records written by
// version 1 lack `ownedByUserId` and so belong to the guest.
export const UNIFIED_SCHEMA: Readonly<Record<1 | 2 | 3, Readonly<Record<string, string>>>> = {
  1: V1_STORES,
  2: V2_STORES,
  3: V3_STORES,
};

export class UnifiedDatabase extends Dexie {
  workspaces!: Table<WorkspaceRecord, string>;
  folders!: Table<FolderRecord, string>;
  documents!: Table<DocumentRecord, string>;
  guestUser!: Table<GuestUserRecord, string>;
  settings!: Table<SettingEntry, string>;
  idMappings!: Table<IdMapping, string>;
  failedSnapshots!: Table<FailedSnapshotRecord, string>;

  // `options` lets tests and tools open the database on another IndexedDB factory.
  constructor(options?: DexieOptions, name: string = UNIFIED_DB_NAME) {
    super(name, options);
    this.version(1).stores(UNIFIED_SCHEMA[1]);
    this.version(2).stores(UNIFIED_SCHEMA[2]);
    this.version(3).stores(UNIFIED_SCHEMA[3]);
  }
}

export const db = new UnifiedDatabase();
