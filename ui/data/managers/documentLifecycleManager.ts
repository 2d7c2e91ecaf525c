import { DocumentRegistry, type DocumentMetadata, type DocumentState, type RegistryEntry, type RegistryStats } from './documentRegistry';
import { DocumentError } from './errors';
import { UnifiedSyncManager } from './unifiedSyncManager';
import { platformStorage, randomBase36 } from './platform';

export interface DocumentManagerConfig {
  autoSaveInterval: number;
  autoCloseTimeout: number;
  maxOpenDocuments: number;
  lazyLoad: boolean;
  preloadEnabled: boolean;
  enableVersioning: boolean;
  enableAutoSave: boolean;
  enableOfflineMode: boolean;
}

export const DEFAULT_DOCUMENT_CONFIG: DocumentManagerConfig = {
  autoSaveInterval: 3000,
  autoCloseTimeout: 300000,
  maxOpenDocuments: 10,
  lazyLoad: true,
  preloadEnabled: false,
  enableVersioning: true,
  enableAutoSave: true,
  enableOfflineMode: true,
};

export const METADATA_PREFIX = 'doc_meta_';

export type DocumentEventType =
  | 'DOCUMENT_CREATED'
  | 'DOCUMENT_LOADED'
  | 'DOCUMENT_UPDATED'
  | 'DOCUMENT_SAVED'
  | 'DOCUMENT_CLOSED'
  | 'DOCUMENT_ERROR'
  | 'STATE_CHANGED';

export interface DocumentEvent {
  type: DocumentEventType;
  documentId: string;
  timestamp: number;
  data: unknown;
}

type DocumentListener = (event: DocumentEvent) => void;
type MetadataStorage = Pick<Storage, 'getItem' | 'setItem'>;

export interface DocumentManagerDeps {
  syncManager?: UnifiedSyncManager;
  storage?: MetadataStorage | null;
}

/** Registry of documents opened through the sync manager, with periodic metadata saves. */
export class DocumentLifecycleManager {
  private static instance: DocumentLifecycleManager | null = null;

  static getInstance(config: Partial<DocumentManagerConfig> = {}, deps: DocumentManagerDeps = {}): DocumentLifecycleManager {
    DocumentLifecycleManager.instance ??= new DocumentLifecycleManager(config, deps);
    return DocumentLifecycleManager.instance;
  }

  static resetInstance(): void {
    DocumentLifecycleManager.instance?.destroy();
    DocumentLifecycleManager.instance = null;
  }

  readonly config: DocumentManagerConfig;
  private readonly registry = new DocumentRegistry();
  private readonly autoSaveTimers = new Map<string, ReturnType<typeof setInterval>>();
  private readonly listeners = new Set<DocumentListener>();
  private readonly syncManagerOverride: UnifiedSyncManager | undefined;
  private readonly storage: MetadataStorage | null;
  private initialized = false;

  constructor(config: Partial<DocumentManagerConfig> = {}, deps: DocumentManagerDeps = {}) {
    this.config = { ...DEFAULT_DOCUMENT_CONFIG, ...config };
    this.syncManagerOverride = deps.syncManager;
    this.storage = deps.storage === undefined ? platformStorage() : deps.storage;
  }

  private get syncManager(): UnifiedSyncManager {
    return this.syncManagerOverride ?? UnifiedSyncManager.getInstance();
  }

  async init(): Promise<void> {
    if (this.initialized) return;
    try {
      const sync = this.syncManager;
      if (!sync.isInitialized()) await sync.init();
      this.initialized = true;
      console.log('✅ Document lifecycle manager initialized');
    } catch (error) {
      throw new DocumentError('LOAD_FAILED', 'Failed to initialize document manager', undefined, error);
    }
  }

  private emit(type: DocumentEventType, documentId: string, data: unknown = null): void {
    const event: DocumentEvent = { type, documentId, timestamp: Date.now(), data };
    for (const listener of [...this.listeners]) {
      try {
        listener(event);
      } catch (error) {
        console.error('❌ [DocumentManager] Listener failed:', error);
      }
    }
  }

  subscribe(listener: DocumentListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private setState(entry: RegistryEntry, state: DocumentState): void {
    entry.state = state;
    this.emit('STATE_CHANGED', entry.id, { state });
  }

  private startAutoSave(id: string): void {
    if (!this.config.enableAutoSave || this.autoSaveTimers.has(id)) return;
    const timer = setInterval(() => {
      this.saveDocument(id).catch((error) => console.error('❌ [DocumentManager] Auto-save failed for', id, error));
    }, this.config.autoSaveInterval);
    this.autoSaveTimers.set(id, timer);
  }

  private stopAutoSave(id: string): void {
    const timer = this.autoSaveTimers.get(id);
    if (timer !== undefined) clearInterval(timer);
    this.autoSaveTimers.delete(id);
  }

  async createDocument(options: { title: string; initialContent?: string }): Promise<RegistryEntry> {
    const id = `doc_${Date.now()}_${randomBase36(9)}`;
    try {
      const ydoc = this.syncManager.getDocument(id);
      const content = options.initialContent ?? '';
      if (content) ydoc.getText('content').insert(0, content);
      const now = Date.now();
      const entry: RegistryEntry = {
        id,
        ydoc,
        state: 'LOADED',
        refCount: 1,
        createdAt: now,
        lastAccessedAt: now,
        metadata: { title: options.title, createdAt: now, updatedAt: now, size: content.length, version: 1 },
      };
      this.registry.register(entry);
      this.startAutoSave(id);
      this.emit('DOCUMENT_CREATED', id, entry.metadata);
      return entry;
    } catch (error) {
      throw new DocumentError('CREATE_FAILED', `Failed to create document: ${options.title}`, id, error);
    }
  }

  private readMetadata(id: string): DocumentMetadata {
    const now = Date.now();
    const fallback: DocumentMetadata = { title: 'Untitled Document', createdAt: now, updatedAt: now, size: 0, version: 1 };
    try {
      const raw = this.storage?.getItem(METADATA_PREFIX + id);
      return raw ? { ...fallback, ...(JSON.parse(raw) as Partial<DocumentMetadata>) } : fallback;
    } catch {
      return fallback;
    }
  }

  async loadDocument(options: { documentId: string; readonly?: boolean }): Promise<RegistryEntry> {
    const id = options.documentId;
    const existing = this.registry.get(id);
    if (existing) {
      existing.refCount += 1;
      return existing;
    }
    try {
      const ydoc = this.syncManager.getDocument(id);
      const now = Date.now();
      const entry: RegistryEntry = {
        id,
        ydoc,
        state: 'LOADED',
        refCount: 1,
        createdAt: now,
        lastAccessedAt: now,
        metadata: this.readMetadata(id),
      };
      this.registry.register(entry);
      if (!options.readonly) this.startAutoSave(id);
      this.emit('DOCUMENT_LOADED', id, entry.metadata);
      return entry;
    } catch (error) {
      throw new DocumentError('LOAD_FAILED', `Failed to load document: ${id}`, id, error);
    }
  }

  async saveDocument(id: string): Promise<void> {
    const entry = this.registry.get(id);
    if (!entry) throw new DocumentError('NOT_FOUND', `Document not found: ${id}`, id);
    try {
      this.setState(entry, 'SAVING');
      entry.metadata = {
        ...entry.metadata,
        size: entry.ydoc.getText('content').length,
        version: entry.metadata.version + 1,
        updatedAt: Date.now(),
      };
      if (!this.storage) throw new Error('local storage unavailable');
      this.storage.setItem(METADATA_PREFIX + id, JSON.stringify(entry.metadata));
      this.setState(entry, 'SAVED');
      this.emit('DOCUMENT_SAVED', id, entry.metadata);
    } catch (error) {
      this.setState(entry, 'ERROR');
      this.emit('DOCUMENT_ERROR', id, error);
      throw new DocumentError('SAVE_FAILED', `Failed to save document: ${id}`, id, error);
    }
  }

  async closeDocument(id: string, options: { saveBeforeClose?: boolean; force?: boolean } = {}): Promise<void> {
    const entry = this.registry.get(id);
    if (!entry) return;
    if (options.saveBeforeClose) await this.saveDocument(id);
    entry.refCount = Math.max(0, entry.refCount - 1);
    if (entry.refCount > 0 && !options.force) return;
    this.setState(entry, 'CLOSING');
    this.stopAutoSave(id);
    this.syncManager.releaseDocument(id);
    this.registry.unregister(id);
    this.emit('DOCUMENT_CLOSED', id);
  }

  getDocument(id: string): RegistryEntry | undefined {
    return this.registry.get(id);
  }

  getAllDocuments(): RegistryEntry[] {
    return this.registry.all();
  }

  isDocumentLoaded(id: string): boolean {
    return this.registry.has(id);
  }

  getLRU(n: number): string[] {
    return this.registry.getLRU(n);
  }

  /** Closes every document nobody holds any more. */
  async cleanupUnreferenced(): Promise<number> {
    let closed = 0;
    for (const entry of this.registry.all()) {
      if (entry.refCount > 0) continue;
      await this.closeDocument(entry.id, { force: true });
      closed += 1;
    }
    return closed;
  }

  getStats(): RegistryStats {
    return this.registry.getStats();
  }

  destroy(): void {
    for (const id of [...this.autoSaveTimers.keys()]) this.stopAutoSave(id);
    this.registry.clear();
    this.listeners.clear();
    this.initialized = false;
  }
}
