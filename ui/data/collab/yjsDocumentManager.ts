import * as Y from 'yjs';
import { extractUuid } from '../ids';
import { workspaceService } from '../workspace-service';
import { base64ToBytes } from './base64';
import { NON_DIRTY_ORIGINS } from './origins';
import { DocumentPersistence, deleteDocumentDatabase, documentDatabaseName } from './persistence';

export const DIRTY_DEBOUNCE_MS = 800;
export const CLEANUP_INTERVAL_MS = 60_000;
export const UNUSED_ENTRY_TTL_MS = 5 * 60_000;
export const MAX_AUTH_RETRIES = 2;
export const MAX_CONNECTION_ATTEMPTS = 10;

export const SHARE_TOKEN_KEY = 'share_token';
export const SHARED_STATE_KEY = 'shared_yjs_state';
/** The shared document of the visit that handed the state over. */
export const SHARED_DOCUMENT_KEY = 'document_id';

/** Presence data other editors see for this user. */
export interface PresenceUser {
  name: string;
  color: string;
}

/** A live connection as the registry needs to know it. */
export interface LiveConnection {
  destroy(): void;
  /** Whether a transaction origin is this connection's (its remote updates may carry an inner object). */
  isOrigin?(origin: unknown): boolean;
}

/** Whether an update came in over the document's live connection. */
export function isConnectionOrigin(connection: LiveConnection | null | undefined, origin: unknown): boolean {
  if (!connection || origin === null || origin === undefined) return false;
  return origin === connection || !!connection.isOrigin?.(origin);
}

export interface ConnectionRequest {
  documentId: string;
  ydoc: Y.Doc;
  websocketUrl?: string;
  user?: PresenceUser;
  shareToken: string | null;
  maxAuthRetries: number;
  maxConnectionAttempts: number;
  /** Authentication retries already used on this document's connections. */
  authRetries: { count: number };
  /** The connection gave up: forget it, so a later request may open a new one. */
  drop?: () => void;
}

/** Opens a live connection for a document (the collaboration layer provides it). */
export type ConnectionFactory = (request: ConnectionRequest) => LiveConnection;

export interface SnapshotScheduler {
  destroy(): void;
}

/** Attaches a backup snapshot scheduler to a signed-in user's document. */
export type SnapshotSchedulerFactory = (documentId: string, ydoc: Y.Doc) => SnapshotScheduler;

export interface DocumentEntry {
  ydoc: Y.Doc;
  indexeddbProvider: DocumentPersistence;
  websocketProvider: LiveConnection | null;
  snapshotManager: SnapshotScheduler | null;
  refCount: number;
  isInitialized: boolean;
  lastAccessed: number;
}

/**
 * Hears a document's local edits (those that mark it dirty): each one as it
 * happens and, once, the pause after them.
 */
export interface LocalEditListener {
  /** Runs inside every local update, keystroke by keystroke: it must stay cheap. */
  edited?(id: string): void;
  /** Runs when the dirty mark fires, DIRTY_DEBOUNCE_MS after the last local edit. */
  paused?(id: string): void;
}

export interface GetDocumentOptions {
  enableWebSocket?: boolean;
  websocketUrl?: string;
  isAuthenticated?: boolean;
  currentUser?: PresenceUser;
}

export interface YjsDocumentManagerDeps {
  /** Tells the library that a document has unpushed changes. */
  markDirty?: (id: string) => unknown;
  openConnection?: ConnectionFactory | null;
  createSnapshotScheduler?: SnapshotSchedulerFactory | null;
  indexedDB?: IDBFactory;
  /** Session storage of the share page; null where there is none. */
  sessionStorage?: Pick<Storage, 'getItem' | 'removeItem'> | null;
  /** Where "auth:logout" is heard; null to not listen. */
  eventTarget?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null;
  startCleanupTimer?: boolean;
}

// The library's dirty marking lives in the workspace service. It is looked up
// only when a timer fires, so the two modules may import each other (the
// library hydrates through this store) without an order problem at start-up.
function markDirtyInLibrary(id: string): Promise<void> {
  return workspaceService.markDirty(id);
}

function defaultSessionStorage(): Pick<Storage, 'getItem' | 'removeItem'> | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The registry of collaborative documents in memory: creates them with their
 * local persistence, shares them by reference count, marks the library dirty
 * after local edits and disposes of unused ones.
 */
export class YjsDocumentManager {
  private readonly documents = new Map<string, DocumentEntry>();
  private readonly cloudOnly = new Set<string>();
  private readonly suppressed = new Set<string>();
  private readonly dirtyTimers = new Map<string, ReturnType<typeof setTimeout>>();
  private readonly generations = new Map<string, number>();
  private readonly authRetries = new Map<string, { count: number }>();
  private readonly updateHandlers = new Map<string, (update: Uint8Array, origin: unknown) => void>();
  private readonly editListeners = new Set<LocalEditListener>();
  private cleanupTimer: ReturnType<typeof setInterval> | null = null;
  private deps: Required<Omit<YjsDocumentManagerDeps, 'startCleanupTimer'>>;

  constructor(deps: YjsDocumentManagerDeps = {}) {
    this.deps = {
      markDirty: deps.markDirty ?? markDirtyInLibrary,
      openConnection: deps.openConnection ?? null,
      createSnapshotScheduler: deps.createSnapshotScheduler ?? null,
      indexedDB: deps.indexedDB ?? globalThis.indexedDB,
      sessionStorage: deps.sessionStorage === undefined ? defaultSessionStorage() : deps.sessionStorage,
      eventTarget: deps.eventTarget === undefined ? (typeof window === 'undefined' ? null : window) : deps.eventTarget,
    };
    this.deps.eventTarget?.addEventListener('auth:logout', this.onLogout);
    if (deps.startCleanupTimer !== false) this.startCleanupTimer();
  }

  /** Plugs in collaborators that are built elsewhere (dirty marking, live connection, backups). */
  configure(deps: Pick<YjsDocumentManagerDeps, 'markDirty' | 'openConnection' | 'createSnapshotScheduler'>): void {
    if (deps.markDirty) this.deps.markDirty = deps.markDirty;
    if (deps.openConnection !== undefined) this.deps.openConnection = deps.openConnection;
    if (deps.createSnapshotScheduler !== undefined) this.deps.createSnapshotScheduler = deps.createSnapshotScheduler;
  }

  private shareToken(): string | null {
    try {
      return this.deps.sessionStorage?.getItem(SHARE_TOKEN_KEY) ?? null;
    } catch {
      return null;
    }
  }

  private wantsConnection(options: GetDocumentOptions): boolean {
    return !!options.enableWebSocket && (!!options.isAuthenticated || !!this.shareToken());
  }

  private openConnection(id: string, entry: DocumentEntry, options: GetDocumentOptions): void {
    const factory = this.deps.openConnection;
    if (!factory) {
      console.warn('⚠️ [YjsDocMgr] No live connection available for', id);
      return;
    }
    let retries = this.authRetries.get(id);
    if (!retries) this.authRetries.set(id, (retries = { count: 0 }));
    const connection: LiveConnection = factory({
      documentId: id,
      ydoc: entry.ydoc,
      websocketUrl: options.websocketUrl,
      user: options.currentUser,
      shareToken: this.shareToken(),
      maxAuthRetries: MAX_AUTH_RETRIES,
      maxConnectionAttempts: MAX_CONNECTION_ATTEMPTS,
      authRetries: retries,
      drop: () => {
        if (entry.websocketProvider === connection) entry.websocketProvider = null;
      },
    });
    entry.websocketProvider = connection;
  }

  getDocument(id: string, options: GetDocumentOptions = {}): DocumentEntry {
    const existing = this.documents.get(id);
    if (existing) {
      existing.refCount += 1;
      existing.lastAccessed = Date.now();
      if (this.wantsConnection(options) && !existing.websocketProvider) {
        try {
          this.openConnection(id, existing, options);
        } catch (error) {
          console.error('❌ [YjsDocMgr] Failed to open live connection for', id, error);
        }
      }
      return existing;
    }
    try {
      return this.createEntry(id, options);
    } catch (error) {
      console.error('❌ CRITICAL: Failed to create Yjs document for', id, error);
      throw new Error('Failed to create Yjs document: ' + errorMessage(error));
    }
  }

  private preHydrate(ydoc: Y.Doc, id: string): void {
    const storage = this.deps.sessionStorage;
    let shared: string | null = null;
    let sharedId: string | null = null;
    try {
      shared = storage?.getItem(SHARED_STATE_KEY) ?? null;
      sharedId = storage?.getItem(SHARED_DOCUMENT_KEY) ?? null;
    } catch {
      shared = null;
    }
    // The state belongs to the visit's document only: merged into another one it would stay there for good.
    if (!shared || !sharedId || extractUuid(sharedId) !== extractUuid(id)) return;
    try {
      const bytes = base64ToBytes(shared);
      Y.applyUpdate(ydoc, bytes);
      console.log('✅ [YjsDocMgr] Pre-hydrated', id, 'from shared state,', bytes.length, 'bytes');
      storage?.removeItem(SHARED_STATE_KEY);
    } catch (error) {
      console.error('❌ [YjsDocMgr] Shared state could not be applied for', id, error);
    }
  }

  private createEntry(id: string, options: GetDocumentOptions): DocumentEntry {
    const ydoc = new Y.Doc();
    this.preHydrate(ydoc, id);

    const persistence = new DocumentPersistence(documentDatabaseName(id), ydoc, { indexedDB: this.deps.indexedDB });
    const entry: DocumentEntry = {
      ydoc,
      indexeddbProvider: persistence,
      websocketProvider: null,
      snapshotManager: null,
      refCount: 1,
      isInitialized: false,
      lastAccessed: Date.now(),
    };
    persistence.on('synced', () => {
      entry.isInitialized = true;
    });
    persistence.on('error', (error) => console.error('❌ [YjsDocMgr] Local persistence failed for', id, error));

    try {
      if (this.wantsConnection(options)) this.openConnection(id, entry, options);
      if (options.isAuthenticated && this.deps.createSnapshotScheduler) {
        entry.snapshotManager = this.deps.createSnapshotScheduler(id, ydoc);
      }
    } catch (error) {
      // The entry is never registered: nothing else would close its store or socket.
      try {
        entry.websocketProvider?.destroy();
      } catch {
        // already failing; the creation error is the one to report
      }
      void persistence.destroy();
      ydoc.destroy();
      throw error;
    }
    this.documents.set(id, entry);

    const onUpdate = (_update: Uint8Array, origin: unknown) => {
      if (this.suppressed.has(id)) return;
      if (NON_DIRTY_ORIGINS.has(origin)) return;
      if (origin === entry.indexeddbProvider || isConnectionOrigin(entry.websocketProvider, origin)) return;
      this.scheduleDirty(id);
      for (const listener of this.editListeners) {
        try {
          listener.edited?.(id);
        } catch (error) {
          console.warn('⚠️ [YjsDocMgr] A local-edit listener failed for', id, error);
        }
      }
    };
    ydoc.on('update', onUpdate);
    this.updateHandlers.set(id, onUpdate);
    return entry;
  }

  private scheduleDirty(id: string): void {
    const previous = this.dirtyTimers.get(id);
    if (previous !== undefined) clearTimeout(previous);
    const generation = this.generations.get(id) ?? 0;
    const timer = setTimeout(() => {
      this.dirtyTimers.delete(id);
      if ((this.generations.get(id) ?? 0) !== generation) return;
      Promise.resolve()
        .then(() => this.deps.markDirty(id))
        .catch((error) => console.warn('⚠️ [YjsDocMgr] Failed to mark document dirty:', id, error));
      for (const listener of this.editListeners) {
        try {
          listener.paused?.(id);
        } catch (error) {
          console.warn('⚠️ [YjsDocMgr] A local-edit listener failed for', id, error);
        }
      }
    }, DIRTY_DEBOUNCE_MS);
    this.dirtyTimers.set(id, timer);
  }

  /** Subscribes to local edits of every document; returns the unsubscribe function. */
  watchLocalEdits(listener: LocalEditListener): () => void {
    this.editListeners.add(listener);
    return () => void this.editListeners.delete(listener);
  }

  releaseDocument(id: string): void {
    const entry = this.documents.get(id);
    if (!entry) {
      console.warn('⚠️ [YjsDocMgr] Release of unknown document', id);
      return;
    }
    entry.lastAccessed = Date.now();
    if (entry.refCount <= 0) {
      entry.refCount = 0;
      console.warn('⚠️ RefCount already 0 for', id);
      return;
    }
    entry.refCount -= 1;
  }

  getDocumentInstance(id: string): DocumentEntry | null {
    return this.documents.get(id) ?? null;
  }

  getDocumentInfo(id: string): DocumentEntry | null {
    return this.getDocumentInstance(id);
  }

  getRefCount(id: string): number {
    return this.documents.get(id)?.refCount ?? 0;
  }

  async ensureLoadedFromStorage(id: string, timeoutMs = 2000): Promise<DocumentEntry> {
    const entry = this.getDocument(id, { enableWebSocket: false });
    try {
      if (!entry.isInitialized) {
        let timer: ReturnType<typeof setTimeout> | undefined;
        await Promise.race([
          entry.indexeddbProvider.whenSynced,
          new Promise<void>((resolve) => {
            timer = setTimeout(resolve, timeoutMs);
          }),
        ]);
        if (timer !== undefined) clearTimeout(timer);
      }
    } finally {
      this.releaseDocument(id);
    }
    return entry;
  }

  isContentEmpty(id: string): boolean {
    const entry = this.documents.get(id);
    return !entry || entry.ydoc.getXmlFragment('content').length === 0;
  }

  getYjsBinarySnapshot(id: string): Uint8Array | null {
    const entry = this.documents.get(id);
    return entry ? Y.encodeStateAsUpdate(entry.ydoc) : null;
  }

  setDirtySuppressed(id: string, on: boolean): void {
    if (on) this.suppressed.add(id);
    else this.suppressed.delete(id);
  }

  markAsCloudOnly(id: string): void {
    this.cloudOnly.add(id);
  }

  isCloudOnly(id: string): boolean {
    return this.cloudOnly.has(id);
  }

  disconnectWebSocket(id: string): void {
    const entry = this.documents.get(id);
    if (!entry?.websocketProvider) return;
    try {
      entry.websocketProvider.destroy();
    } catch (error) {
      console.warn('⚠️ [YjsDocMgr] Error while closing live connection for', id, error);
    }
    entry.websocketProvider = null;
    console.log('📴 [YjsDocMgr] WebSocket disconnected for', id);
  }

  destroyDocument(id: string): void {
    const entry = this.documents.get(id);
    if (!entry) {
      console.warn('⚠️ [YjsDocMgr] Cannot destroy unknown document', id);
      return;
    }
    const timer = this.dirtyTimers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    this.dirtyTimers.delete(id);
    this.suppressed.delete(id);
    this.generations.set(id, (this.generations.get(id) ?? 0) + 1);
    const onUpdate = this.updateHandlers.get(id);
    // Each part is torn down on its own so one failure does not leave the
    // others (a persistence still listening, an open socket) behind.
    const steps: (() => void)[] = [
      () => onUpdate && entry.ydoc.off('update', onUpdate),
      () => entry.snapshotManager?.destroy(),
      () => void entry.indexeddbProvider.destroy(),
      () => entry.websocketProvider?.destroy(),
      () => entry.ydoc.destroy(),
    ];
    for (const step of steps) {
      try {
        step();
      } catch (error) {
        console.error('❌ [YjsDocMgr] Error while destroying', id, error);
      }
    }
    this.updateHandlers.delete(id);
    this.documents.delete(id);
    this.authRetries.delete(id);
  }

  async clearDocumentStorage(id: string): Promise<void> {
    try {
      const entry = this.documents.get(id);
      if (entry) {
        const closed = entry.indexeddbProvider.destroy();
        this.destroyDocument(id);
        await closed;
      }
      await deleteDocumentDatabase(documentDatabaseName(id), this.deps.indexedDB);
      console.log('🧹 [YjsDocMgr] Cleared local storage of', id);
    } catch (error) {
      console.error('❌ [YjsDocMgr] Failed to clear storage of', id, error);
      throw error;
    }
  }

  getActiveDocuments(): string[] {
    return [...this.documents.keys()];
  }

  debugListDocuments(): { id: string; refCount: number; lastAccessed: Date }[] {
    return [...this.documents.entries()].map(([id, entry]) => ({
      id,
      refCount: entry.refCount,
      lastAccessed: new Date(entry.lastAccessed),
    }));
  }

  /** Destroys every entry with no user that was last touched more than 5 minutes ago. */
  cleanupUnused(now = Date.now()): void {
    for (const [id, entry] of [...this.documents.entries()]) {
      if (entry.refCount === 0 && now - entry.lastAccessed > UNUSED_ENTRY_TTL_MS) {
        console.log('🧹 [YjsDocMgr] Destroying unused document', id);
        this.destroyDocument(id);
      }
    }
  }

  startCleanupTimer(): void {
    this.stopCleanupTimer();
    const timer = setInterval(() => this.cleanupUnused(), CLEANUP_INTERVAL_MS);
    // The registry lives for the page; in Node it must not keep the process up.
    (timer as { unref?: () => void }).unref?.();
    this.cleanupTimer = timer;
  }

  stopCleanupTimer(): void {
    if (this.cleanupTimer !== null) clearInterval(this.cleanupTimer);
    this.cleanupTimer = null;
  }

  destroyAll(): void {
    for (const id of [...this.documents.keys()]) this.destroyDocument(id);
    this.stopCleanupTimer();
  }

  /** Sign-out: drop the cached copies of service documents, then everything in memory. */
  async handleLogout(): Promise<void> {
    const cached = [...this.cloudOnly];
    this.cloudOnly.clear();
    for (const id of cached) {
      try {
        await this.clearDocumentStorage(id);
        console.log('🧹 [YjsDocMgr] Deleted cloud-only document cache', id);
      } catch (error) {
        console.warn('⚠️ [YjsDocMgr] Could not delete cloud-only document cache', id, error);
      }
    }
    this.destroyAll();
    this.startCleanupTimer();
  }

  private readonly onLogout = (): void => {
    void this.handleLogout();
  };

  /** Stops listening to window events (tests and teardown). */
  dispose(): void {
    this.destroyAll();
    this.deps.eventTarget?.removeEventListener('auth:logout', this.onLogout);
  }
}

/** Key of a document in the registry: the bare UUID, whatever form the caller holds. */
export function registryKey(documentId: string): string {
  return extractUuid(documentId);
}

export const yjsDocumentManager = new YjsDocumentManager();
