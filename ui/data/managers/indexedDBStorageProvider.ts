import { SyncError } from './errors';

export const STORAGE_DATABASE = 'kavrinel-yjs-storage';
export const STORAGE_VERSION = 1;
export const DOCUMENTS_STORE = 'documents';

export interface StorageInfo {
  provider: 'IndexedDB';
  used: number;
  available: number;
  total: number;
}

export interface StorageProvider {
  init(): Promise<void>;
  read(key: string): Promise<Uint8Array | null>;
  write(key: string, data: Uint8Array): Promise<void>;
  delete(key: string): Promise<void>;
  list(): Promise<string[]>;
  exists(key: string): Promise<boolean>;
  clear(): Promise<void>;
  getInfo(): Promise<StorageInfo>;
}

interface StoredRecord {
  key: string;
  data: Uint8Array;
  timestamp: number;
}

type Estimate = () => Promise<{ usage?: number; quota?: number }>;

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('transaction aborted'));
  });
}

function platformEstimate(): Estimate | null {
  if (typeof navigator === 'undefined' || !navigator.storage?.estimate) return null;
  return () => navigator.storage.estimate();
}

/** Key/value store of document states in one IndexedDB database. */
export class IndexedDBStorageProvider implements StorageProvider {
  private db: IDBDatabase | null = null;
  private readonly factory: IDBFactory;
  private readonly estimate: Estimate | null;

  constructor(options: { indexedDB?: IDBFactory; estimate?: Estimate | null } = {}) {
    this.factory = options.indexedDB ?? globalThis.indexedDB;
    this.estimate = options.estimate === undefined ? platformEstimate() : options.estimate;
  }

  async init(): Promise<void> {
    try {
      if (!this.factory) throw new Error('IndexedDB is not available');
      const open = this.factory.open(STORAGE_DATABASE, STORAGE_VERSION);
      open.onupgradeneeded = () => {
        if (!open.result.objectStoreNames.contains(DOCUMENTS_STORE)) {
          open.result.createObjectStore(DOCUMENTS_STORE, { keyPath: 'key' });
        }
      };
      this.db = await request(open);
    } catch (error) {
      throw new SyncError('STORAGE_ERROR', 'Failed to initialize IndexedDB', true, error);
    }
  }

  private store(mode: IDBTransactionMode): { tx: IDBTransaction; store: IDBObjectStore } {
    if (!this.db) throw new SyncError('STORAGE_ERROR', 'IndexedDB not initialized', true);
    const tx = this.db.transaction([DOCUMENTS_STORE], mode);
    return { tx, store: tx.objectStore(DOCUMENTS_STORE) };
  }

  private async guarded<T>(message: string, work: () => Promise<T>): Promise<T> {
    if (!this.db) throw new SyncError('STORAGE_ERROR', 'IndexedDB not initialized', true);
    try {
      return await work();
    } catch (error) {
      throw new SyncError('STORAGE_ERROR', message, true, error);
    }
  }

  read(key: string): Promise<Uint8Array | null> {
    return this.guarded(`Failed to read from IndexedDB: ${key}`, async () => {
      const record = (await request(this.store('readonly').store.get(key))) as StoredRecord | undefined;
      return record ? new Uint8Array(record.data) : null;
    });
  }

  write(key: string, data: Uint8Array): Promise<void> {
    return this.guarded(`Failed to write to IndexedDB: ${key}`, async () => {
      const { tx, store } = this.store('readwrite');
      store.put({ key, data, timestamp: Date.now() } satisfies StoredRecord);
      await done(tx);
    });
  }

  delete(key: string): Promise<void> {
    return this.guarded(`Failed to delete from IndexedDB: ${key}`, async () => {
      const { tx, store } = this.store('readwrite');
      store.delete(key);
      await done(tx);
    });
  }

  list(): Promise<string[]> {
    return this.guarded('Failed to list keys from IndexedDB', async () => {
      const keys = await request(this.store('readonly').store.getAllKeys());
      return keys.map(String);
    });
  }

  exists(key: string): Promise<boolean> {
    return this.guarded(`Failed to check existence in IndexedDB: ${key}`, async () => {
      return (await request(this.store('readonly').store.count(key))) > 0;
    });
  }

  clear(): Promise<void> {
    return this.guarded('Failed to clear IndexedDB', async () => {
      const { tx, store } = this.store('readwrite');
      store.clear();
      await done(tx);
    });
  }

  async getInfo(): Promise<StorageInfo> {
    try {
      if (!this.estimate) {
        return { provider: 'IndexedDB', used: 0, available: Number.MAX_SAFE_INTEGER, total: Number.MAX_SAFE_INTEGER };
      }
      const { usage = 0, quota = Number.MAX_SAFE_INTEGER } = await this.estimate();
      return { provider: 'IndexedDB', used: usage, available: Math.max(0, quota - usage), total: quota };
    } catch (error) {
      throw new SyncError('STORAGE_ERROR', 'Failed to get storage info', true, error);
    }
  }

  close(): void {
    this.db?.close();
    this.db = null;
  }
}

/** Every platform keeps document states in IndexedDB. */
export function createStorageProvider(platform: string, options?: ConstructorParameters<typeof IndexedDBStorageProvider>[0]): IndexedDBStorageProvider {
  console.log(`🗄️  Creating IndexedDBStorageProvider (platform: ${platform}) - Reason: default canonical storage`);
  return new IndexedDBStorageProvider(options);
}
