// Public surface of the collaborative document store.
export {
  YjsDocumentManager,
  yjsDocumentManager,
  registryKey,
  DIRTY_DEBOUNCE_MS,
  CLEANUP_INTERVAL_MS,
  UNUSED_ENTRY_TTL_MS,
  MAX_AUTH_RETRIES,
  MAX_CONNECTION_ATTEMPTS,
  SHARE_TOKEN_KEY,
  SHARED_STATE_KEY,
  type ConnectionFactory,
  type ConnectionRequest,
  type DocumentEntry,
  type GetDocumentOptions,
  type LiveConnection,
  type PresenceUser,
  type SnapshotScheduler,
  type SnapshotSchedulerFactory,
  type YjsDocumentManagerDeps,
} from './yjsDocumentManager';
export { YjsHydration, yjsHydration, hydrateDocument, HYDRATION_SYNC_WAIT_MS, type MarkdownToHtml } from './hydration';
export * from './origins';
export {
  DocumentPersistence,
  COMPACTION_THRESHOLD,
  COMPACTION_DELAY_MS,
  DATABASE_PREFIX,
  documentDatabaseName,
  deleteDocumentDatabase,
  readStoredUpdates,
} from './persistence';
export { PRESENCE_COLORS, hashString, presenceColor, presenceIdentity, presenceName, type PresenceSource } from './presence';
export { hasSyncPermission, candidateIds, PERMISSION_EVENTS, type DocumentLookup } from './syncPermission';
export {
  useYjsDocument,
  configureYjsDocumentEnvironment,
  retryDelay,
  MAX_RETRY_ATTEMPTS,
  REST_FALLBACK_DELAY_MS,
  type YjsDocumentEnvironment,
  type YjsDocumentState,
  type YjsDocumentStatus,
} from './useYjsDocument';
// The serialisers are shared with the Markdown module, which owns them.
export {
  serializeYjsToHtml,
  serializeYjsBinary,
  binaryToBase64,
  base64ToBinary,
  createSnapshotPayload,
  type SnapshotPayload,
} from '../../markdown/yjs';
