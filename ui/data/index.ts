// Public surface of the local library.
export * from './ids';
export * from './names';
export * from './records';
export { createJsonStorageAccess, createStorageAccess, safeJsonStorage, safeStorage, type JsonStorageAccess, type StorageAccess } from './storage';
export { UNIFIED_DB_NAME, UNIFIED_SCHEMA, UnifiedDatabase, db, type FailedSnapshotRecord } from './database';
export {
  LEGACY_DATABASES,
  LOCAL_STORAGE_MIGRATION_FLAG,
  OFFLINE_DB_NAME,
  UNIFIED_MIGRATION_FLAG,
  deleteLegacyOfflineDatabase,
  migrateLocalStorageToIndexedDB,
  migrateToUnifiedDatabase,
  type MigrationEnvironment,
} from './migrations';
export {
  DEFAULT_WORKSPACE_NAME,
  GETTING_STARTED_FOLDER,
  GUEST_BADGES,
  WorkspaceService,
  workspaceService,
  type CreateWorkspaceInput,
  type WorkspaceApi,
  type WorkspaceServiceOptions,
} from './workspace-service';
export { GLOBAL_SYNC_MODE_KEY, SyncProvider, registerSyncHooks, useSync, type BatchSyncTotals, type SyncContextValue, type SyncHooks } from './sync-context';
export { LAST_WORKSPACE_STORAGE_KEY, WorkspaceDataProvider, useOptionalWorkspaceData, useWorkspaceData, type WorkspaceDataValue } from './workspace-context';
