import * as Y from 'yjs';
import { DocumentPersistence } from '../collab/persistence';
import { ConnectionStateMachine, type StateRecord } from './connectionStateMachine';
import { EnvironmentDetector, type Environment } from './environmentDetector';
import { SyncError } from './errors';
import { createStorageProvider, type IndexedDBStorageProvider, type StorageInfo } from './indexedDBStorageProvider';

export interface SyncManagerConfig {
  websocketUrl: string;
  reconnectDelay: number;
  maxReconnectAttempts: number;
  storageKey: string;
  syncDebounceMs: number;
  batchSize: number;
  enableCloudSync: boolean;
  enableMultiTab: boolean;
  enableCompression: boolean;
}

export const DEFAULT_SYNC_CONFIG: SyncManagerConfig = {
  websocketUrl: '',
  reconnectDelay: 1000,
  maxReconnectAttempts: 5,
  storageKey: 'kavrinel-yjs',
  syncDebounceMs: 100,
  batchSize: 100,
  enableCloudSync: true,
  enableMultiTab: true,
  enableCompression: false,
};

export type SyncEventType =
  | 'STATE_CHANGE'
  | 'ENVIRONMENT_CHANGE'
  | 'DOCUMENT_SYNCED'
  | 'SYNC_ERROR'
  | 'MIGRATION_STARTED'
  | 'MIGRATION_COMPLETED'
  | 'MIGRATION_FAILED';

export interface SyncEvent {
  type: SyncEventType;
  timestamp: number;
  data: unknown;
}

/** A room connection as the sync manager needs it. */
export interface SyncProvider {
  on?(event: string, listener: (payload: unknown) => void): void;
  destroy(): void;
}

export type SyncProviderFactory = (options: {
  websocketUrl: string;
  room: string;
  ydoc: Y.Doc;
  params: { userId: string };
}) => SyncProvider;

export interface SyncManagerDeps {
  detector?: EnvironmentDetector;
  indexedDB?: IDBFactory;
  estimate?: (() => Promise<{ usage?: number; quota?: number }>) | null;
  /** Opens a room connection; without one, documents stay local. */
  providerFactory?: SyncProviderFactory | null;
}

interface LoadedDocument {
  ydoc: Y.Doc;
  refCount: number;
  persistence: DocumentPersistence | null;
  provider: SyncProvider | null;
}

type SyncListener = (event: SyncEvent) => void;

/**
 * Detects the environment, opens the key/value storage and keeps the
 * connection state. Start-up depends only on its initialisation.
 */
export class UnifiedSyncManager {
  private static instance: UnifiedSyncManager | null = null;

  static getInstance(config: Partial<SyncManagerConfig> = {}, deps: SyncManagerDeps = {}): UnifiedSyncManager {
    UnifiedSyncManager.instance ??= new UnifiedSyncManager(config, deps);
    return UnifiedSyncManager.instance;
  }

  static resetInstance(): void {
    UnifiedSyncManager.instance?.destroy();
    UnifiedSyncManager.instance = null;
  }

  readonly config: SyncManagerConfig;
  readonly stateMachine: ConnectionStateMachine;
  private readonly detector: EnvironmentDetector;
  private readonly deps: SyncManagerDeps;
  private storage: IndexedDBStorageProvider | null = null;
  private environment: Environment | null = null;
  private initialized = false;
  private readonly documents = new Map<string, LoadedDocument>();
  private readonly listeners = new Set<SyncListener>();
  private readonly unsubscribers: (() => void)[] = [];
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(config: Partial<SyncManagerConfig> = {}, deps: SyncManagerDeps = {}) {
    this.config = { ...DEFAULT_SYNC_CONFIG, ...config };
    this.deps = deps;
    this.detector = deps.detector ?? new EnvironmentDetector();
    this.stateMachine = new ConnectionStateMachine(this.config.maxReconnectAttempts);
  }

  async init(): Promise<void> {
    if (this.initialized) {
      console.warn('Sync manager already initialized');
      return;
    }
    try {
      this.stateMachine.transition('CONNECTING');
      this.environment = this.detector.detect();
      console.log('🌍 Environment detected:', this.environment);
      this.storage = createStorageProvider(this.environment.platform, {
        indexedDB: this.deps.indexedDB,
        estimate: this.deps.estimate,
      });
      await this.storage.init();
      console.log('🗄️  Storage info:', await this.storage.getInfo());
      this.unsubscribers.push(this.detector.subscribe((environment) => this.onEnvironmentChange(environment)));
      // The state machine calls a new listener at once; only later changes matter here.
      let first = true;
      this.unsubscribers.push(
        this.stateMachine.subscribe((record) => {
          if (first) {
            first = false;
            return;
          }
          this.onStateChange(record);
        }),
      );
      this.stateMachine.transition('CONNECTED');
      this.emit('STATE_CHANGE', this.stateMachine.getRecord());
      this.initialized = true;
      console.log('✅ Sync manager initialized successfully');
    } catch (error) {
      if (this.stateMachine.canTransition('FATAL')) this.stateMachine.transition('FATAL', { error: error as Error });
      throw new SyncError('FATAL_ERROR', 'Failed to initialize sync manager', false, error);
    }
  }

  isInitialized(): boolean {
    return this.initialized;
  }

  private emit(type: SyncEventType, data: unknown): void {
    const event: SyncEvent = { type, timestamp: Date.now(), data };
    for (const listener of [...this.listeners]) {
      try {
        listener(event);
      } catch (error) {
        console.error('❌ [SyncManager] Listener failed:', error);
      }
    }
  }

  subscribe(listener: SyncListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private onEnvironmentChange(environment: Environment): void {
    this.environment = environment;
    this.emit('ENVIRONMENT_CHANGE', environment);
    for (const [id, doc] of this.documents) this.attachProviders(id, doc);
  }

  private onStateChange(record: StateRecord): void {
    this.emit('STATE_CHANGE', record);
    if (record.state !== 'ERROR') return;
    this.emit('SYNC_ERROR', record.error ?? null);
    if (!this.stateMachine.canRetry()) return;
    const delay = Math.max(0, (record.nextRetry ?? Date.now()) - Date.now());
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      try {
        this.stateMachine.transition('CONNECTING');
        for (const [id, doc] of this.documents) this.attachProviders(id, doc);
        this.stateMachine.transition('CONNECTED');
      } catch (error) {
        console.error('❌ [SyncManager] Reconnect failed:', error);
      }
    }, delay);
  }

  private cloudSyncWanted(): boolean {
    return this.config.enableCloudSync && this.detector.isCloudSyncAllowed() && !!this.deps.providerFactory;
  }

  private detachProviders(doc: LoadedDocument): void {
    doc.provider?.destroy();
    doc.provider = null;
    void doc.persistence?.destroy();
    doc.persistence = null;
  }

  // Storage keys depend on who is signed in, so an environment change re-opens both.
  private attachProviders(id: string, doc: LoadedDocument): void {
    this.detachProviders(doc);
    doc.persistence = new DocumentPersistence(this.detector.getStorageKey(id), doc.ydoc, { indexedDB: this.deps.indexedDB });
    doc.persistence.on('error', (error) => console.error('❌ [SyncManager] Local persistence failed for', id, error));
    if (!this.cloudSyncWanted() || !this.deps.providerFactory) return;
    try {
      const provider = this.deps.providerFactory({
        websocketUrl: this.config.websocketUrl,
        room: id,
        ydoc: doc.ydoc,
        params: { userId: this.environment?.userId ?? 'guest' },
      });
      provider.on?.('status', (status) => console.log('🔄 [SyncManager] Connection status for', id, status));
      provider.on?.('synced', () => this.emit('DOCUMENT_SYNCED', { documentId: id }));
      doc.provider = provider;
    } catch (error) {
      console.error('❌ [SyncManager] Failed to connect', id, error);
      this.stateMachine.error(error as Error);
    }
  }

  getDocument(id: string): Y.Doc {
    const existing = this.documents.get(id);
    if (existing) {
      existing.refCount += 1;
      return existing.ydoc;
    }
    const doc: LoadedDocument = { ydoc: new Y.Doc(), refCount: 1, persistence: null, provider: null };
    this.documents.set(id, doc);
    this.attachProviders(id, doc);
    return doc.ydoc;
  }

  releaseDocument(id: string): void {
    const doc = this.documents.get(id);
    if (!doc) return;
    doc.refCount -= 1;
    if (doc.refCount > 0) return;
    this.detachProviders(doc);
    doc.ydoc.destroy();
    this.documents.delete(id);
  }

  hasDocument(id: string): boolean {
    return this.documents.has(id);
  }

  getLoadedDocuments(): string[] {
    return [...this.documents.keys()];
  }

  getEnvironment(): Environment | null {
    return this.environment ? { ...this.environment } : null;
  }

  getConnectionState(): StateRecord {
    return this.stateMachine.getRecord();
  }

  getStorageProvider(): IndexedDBStorageProvider | null {
    return this.storage;
  }

  async getStorageInfo(): Promise<StorageInfo | null> {
    return this.storage ? this.storage.getInfo() : null;
  }

  /** Writes the full state of every loaded document to the key/value storage. */
  async forceSyncAll(): Promise<void> {
    if (!this.storage) return;
    for (const [id, doc] of this.documents) {
      await this.storage.write(this.detector.getStorageKey(id), Y.encodeStateAsUpdate(doc.ydoc));
      this.emit('DOCUMENT_SYNCED', { documentId: id });
    }
  }

  destroy(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    for (const unsubscribe of this.unsubscribers.splice(0)) unsubscribe();
    for (const doc of this.documents.values()) {
      this.detachProviders(doc);
      doc.ydoc.destroy();
    }
    this.documents.clear();
    this.listeners.clear();
    this.detector.destroy();
    this.storage?.close();
    this.storage = null;
    this.initialized = false;
  }
}
