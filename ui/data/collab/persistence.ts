import * as Y from 'yjs';

// Local persistence of one collaborative document, byte-compatible with
// y-indexeddb's layout: a database holding an "updates" store (auto-increment
// keys, values are Yjs v1 updates) and a "custom" key/value store.
//
// Written here rather than taken from y-indexeddb for three guarantees that
// library does not give:
// - every local change is its own IndexedDB transaction, issued at once, and
//   `whenPersisted()` tells when all of them have committed;
// - compaction reads the rows it replaces, writes the full state and deletes
//   those rows in ONE readwrite transaction, so a crash at any point leaves
//   either the old rows or the compacted row, never neither;
// - stored updates are applied in bounded batches, never one huge transaction.

export const UPDATES_STORE = 'updates';
export const CUSTOM_STORE = 'custom';

/** Row count at which the store is compacted into one full-state update. */
export const COMPACTION_THRESHOLD = 500;
/** Quiet time after the latest append before a due compaction runs. */
export const COMPACTION_DELAY_MS = 1000;
/** Stored updates applied per Yjs transaction while loading. */
export const LOAD_BATCH_SIZE = 100;

export const DATABASE_PREFIX = 'kavrinel-';

export function documentDatabaseName(bareId: string): string {
  return DATABASE_PREFIX + bareId;
}

type Listener = (...args: unknown[]) => void;

export interface DocumentPersistenceOptions {
  indexedDB?: IDBFactory;
  compactionThreshold?: number;
  compactionDelayMs?: number;
}

function requestPromise<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function transactionDone(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error('IndexedDB transaction failed'));
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
  });
}

export function openDocumentDatabase(name: string, factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(name);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(UPDATES_STORE)) db.createObjectStore(UPDATES_STORE, { autoIncrement: true });
      if (!db.objectStoreNames.contains(CUSTOM_STORE)) db.createObjectStore(CUSTOM_STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error(`IndexedDB database ${name} is blocked`));
  });
}

export function deleteDocumentDatabase(name: string, factory: IDBFactory = globalThis.indexedDB): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = factory.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
    // A connection elsewhere (another tab) delays deletion until it closes;
    // the request still completes then, so keep waiting.
  });
}

function applyInBatches(doc: Y.Doc, updates: Uint8Array[], origin: unknown): void {
  for (let start = 0; start < updates.length; start += LOAD_BATCH_SIZE) {
    const batch = updates.slice(start, start + LOAD_BATCH_SIZE);
    Y.transact(doc, () => {
      for (const update of batch) Y.applyUpdate(doc, update);
    }, origin, false);
  }
}

// A damaged row must not keep the document from opening: the batch holding it
// is applied again row by row (applying an update twice changes nothing) and
// only the rows that cannot be read are left out. Returns their errors.
function applyReadable(doc: Y.Doc, updates: Uint8Array[], origin: unknown): unknown[] {
  const errors: unknown[] = [];
  for (let start = 0; start < updates.length; start += LOAD_BATCH_SIZE) {
    const batch = updates.slice(start, start + LOAD_BATCH_SIZE);
    try {
      applyInBatches(doc, batch, origin);
    } catch {
      for (const update of batch) {
        try {
          Y.applyUpdate(doc, update, origin);
        } catch (error) {
          errors.push(error);
        }
      }
    }
  }
  return errors;
}

/**
 * Persists one Y.Doc in its own IndexedDB database. Emits "synced" once the
 * stored updates are applied, "compacted" after a compaction has committed and
 * "error" for storage failures; the in-memory document stays usable either way.
 */
export class DocumentPersistence {
  readonly name: string;
  readonly doc: Y.Doc;
  synced = false;
  db: IDBDatabase | null = null;
  readonly whenSynced: Promise<DocumentPersistence>;

  private readonly factory: IDBFactory;
  private readonly threshold: number;
  private readonly compactionDelay: number;
  private readonly listeners = new Map<string, Set<Listener>>();
  private readonly pending = new Set<Promise<void>>();
  private destroyed = false;
  /** First key not yet read into the document. */
  private nextKey = 0;
  /** Rows believed to be in the store. */
  private rowCount = 0;
  private compactionTimer: ReturnType<typeof setTimeout> | null = null;
  private compacting: Promise<void> | null = null;
  /** A stored row could not be read: compaction would delete it, so it never runs. */
  private damaged = false;
  /** Keys of rows this connection appended since loading: compaction need not read them back. */
  private readonly ownKeys = new Set<number>();
  private readonly opened: Promise<IDBDatabase | null>;

  constructor(name: string, doc: Y.Doc, options: DocumentPersistenceOptions = {}) {
    this.name = name;
    this.doc = doc;
    this.factory = options.indexedDB ?? globalThis.indexedDB;
    this.threshold = options.compactionThreshold ?? COMPACTION_THRESHOLD;
    this.compactionDelay = options.compactionDelayMs ?? COMPACTION_DELAY_MS;
    this.whenSynced = new Promise((resolve) => this.once('synced', () => resolve(this)));
    doc.on('update', this.storeUpdate);
    doc.on('destroy', this.destroy);
    this.opened = this.open();
  }

  on(event: string, listener: Listener): void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(listener);
  }

  off(event: string, listener: Listener): void {
    this.listeners.get(event)?.delete(listener);
  }

  once(event: string, listener: Listener): void {
    const wrapped: Listener = (...args) => {
      this.off(event, wrapped);
      listener(...args);
    };
    this.on(event, wrapped);
  }

  private emit(event: string, ...args: unknown[]): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(...args);
  }

  private fail(error: unknown): void {
    if (this.listeners.get('error')?.size) this.emit('error', error);
    else console.error(`❌ [YjsPersistence] ${this.name}:`, error);
  }

  private track(done: Promise<void>): void {
    const tracked = done.catch((error) => this.fail(error)).finally(() => this.pending.delete(tracked));
    this.pending.add(tracked);
  }

  private async open(): Promise<IDBDatabase | null> {
    try {
      const db = await openDocumentDatabase(this.name, this.factory);
      if (this.destroyed) {
        // Released while the database was opening: changes made so far were
        // left to the opening append, which will not run now. Store them, then close.
        await this.appendFinalState(db);
        db.close();
        return null;
      }
      this.db = db;
      db.onversionchange = () => {
        // Someone is deleting this database: let them, and stop writing.
        db.close();
        this.db = null;
      };
      this.loadStoredUpdates(db);
      return db;
    } catch (error) {
      this.fail(error);
      // Nothing can be stored or read (storage disabled, quota, private mode):
      // the document still works in memory, so its users must not wait forever.
      if (!this.destroyed) {
        this.synced = true;
        this.emit('synced', this);
      }
      return null;
    }
  }

  private async appendFinalState(db: IDBDatabase): Promise<void> {
    if (this.doc.store.clients.size === 0) return;
    try {
      const tx = db.transaction([UPDATES_STORE], 'readwrite');
      tx.objectStore(UPDATES_STORE).add(Y.encodeStateAsUpdate(this.doc));
      tx.commit?.();
      await transactionDone(tx);
    } catch (error) {
      this.fail(error);
    }
  }

  // One transaction: read every stored row and append the in-memory state
  // (which covers edits made before the database opened); then apply what was read.
  private loadStoredUpdates(db: IDBDatabase): void {
    const tx = db.transaction([UPDATES_STORE], 'readwrite');
    const store = tx.objectStore(UPDATES_STORE);
    // All three requests go out together: the reads see only the rows stored
    // before, the appended state gets the next key.
    const valuesRequest = store.getAll();
    const keysRequest = store.getAllKeys();
    const addRequest = store.add(Y.encodeStateAsUpdate(this.doc));
    let stored: Uint8Array[] = [];
    let lastKey = 0;
    valuesRequest.onsuccess = () => {
      stored = (valuesRequest.result as Uint8Array[]).map((value) => new Uint8Array(value));
    };
    keysRequest.onsuccess = () => {
      this.rowCount = (keysRequest.result as IDBValidKey[]).length + 1;
    };
    addRequest.onsuccess = () => {
      lastKey = addRequest.result as number;
    };
    const done = transactionDone(tx).then(() => {
      if (this.destroyed) return;
      this.nextKey = lastKey + 1;
      const errors = applyReadable(this.doc, stored, this);
      if (errors.length > 0) {
        this.damaged = true;
        for (const error of errors) this.fail(error);
      }
      this.synced = true;
      this.emit('synced', this);
      this.scheduleCompactionIfDue();
    });
    this.track(done);
  }

  private readonly storeUpdate = (update: Uint8Array, origin: unknown): void => {
    if (origin === this || this.destroyed) return;
    const db = this.db;
    // Before the database is open nothing is lost: the initial append writes
    // the whole in-memory state, including this change.
    if (!db) return;
    let tx: IDBTransaction;
    try {
      tx = db.transaction([UPDATES_STORE], 'readwrite');
    } catch (error) {
      this.fail(error);
      return;
    }
    const request = tx.objectStore(UPDATES_STORE).add(update);
    request.onsuccess = () => this.ownKeys.add(request.result as number);
    // Ask for the commit now instead of when the task ends: it narrows the
    // window in which closing the page could still abort this write.
    tx.commit?.();
    this.rowCount += 1;
    this.track(transactionDone(tx));
    this.scheduleCompactionIfDue();
  };

  private scheduleCompactionIfDue(): void {
    if (this.rowCount < this.threshold || this.destroyed) return;
    if (this.compactionTimer !== null) clearTimeout(this.compactionTimer);
    this.compactionTimer = setTimeout(() => {
      this.compactionTimer = null;
      void this.compact();
    }, this.compactionDelay);
  }

  /**
   * Replaces every stored row with one full-state update. Rows another tab
   * appended since loading are read and applied first, inside the same
   * transaction, so the written state covers everything that gets deleted.
   */
  compact(): Promise<void> {
    if (this.compacting) return this.compacting;
    const db = this.db;
    if (!db || !this.synced || this.destroyed || this.damaged) return Promise.resolve();
    const rowsAtStart = this.rowCount;
    const run = new Promise<void>((resolve, reject) => {
      const tx = db.transaction([UPDATES_STORE], 'readwrite');
      const store = tx.objectStore(UPDATES_STORE);
      const writeCompacted = (foreign: Uint8Array[]) => {
        applyInBatches(this.doc, foreign, this);
        const add = store.add(Y.encodeStateAsUpdate(this.doc));
        add.onsuccess = () => {
          const key = add.result as number;
          store.delete(IDBKeyRange.upperBound(key, true));
          tx.oncomplete = () => {
            for (const own of this.ownKeys) if (own < key) this.ownKeys.delete(own);
            this.nextKey = key + 1;
            // Appends issued while compacting were queued behind it and survive.
            this.rowCount = 1 + Math.max(0, this.rowCount - rowsAtStart);
            resolve();
            this.emit('compacted', this);
          };
        };
      };
      // Rows appended by other connections (another tab) since loading are
      // not in this document yet: read and apply them before writing the state
      // that replaces them. This connection's own rows need no reading.
      const keysRequest = store.getAllKeys(IDBKeyRange.lowerBound(this.nextKey));
      keysRequest.onsuccess = () => {
        const foreignKeys = (keysRequest.result as number[]).filter((key) => !this.ownKeys.has(key));
        if (foreignKeys.length === 0) return writeCompacted([]);
        const rows: Uint8Array[] = new Array(foreignKeys.length);
        let remaining = foreignKeys.length;
        foreignKeys.forEach((key, index) => {
          const get = store.get(key);
          get.onsuccess = () => {
            rows[index] = new Uint8Array(get.result as Uint8Array);
            if (--remaining === 0) writeCompacted(rows);
          };
        });
      };
      tx.onerror = () => reject(tx.error ?? new Error('compaction failed'));
      tx.onabort = () => reject(tx.error ?? new Error('compaction aborted'));
    });
    const finished = run.finally(() => {
      this.compacting = null;
    });
    this.compacting = finished;
    this.track(finished);
    return finished.catch(() => undefined);
  }

  /** Resolves once every write issued so far has committed (or failed). */
  async whenPersisted(): Promise<void> {
    await this.opened;
    while (this.pending.size) await Promise.all([...this.pending]);
  }

  /** Number of rows this connection believes the store holds. */
  get storedUpdateCount(): number {
    return this.rowCount;
  }

  // Closing the connection lets already issued transactions commit; nothing
  // written before this call is dropped.
  readonly destroy = (): Promise<void> => {
    if (this.destroyed) return this.opened.then(() => undefined);
    this.destroyed = true;
    if (this.compactionTimer !== null) clearTimeout(this.compactionTimer);
    this.compactionTimer = null;
    this.doc.off('update', this.storeUpdate);
    this.doc.off('destroy', this.destroy);
    return this.opened.then((db) => {
      db?.close();
      this.db = null;
    });
  };

  /** Destroys this persistence and deletes its database. */
  async clearData(): Promise<void> {
    await this.destroy();
    await deleteDocumentDatabase(this.name, this.factory);
  }

  async get(key: IDBValidKey): Promise<unknown> {
    const db = await this.opened;
    if (!db) return undefined;
    return requestPromise(db.transaction([CUSTOM_STORE], 'readonly').objectStore(CUSTOM_STORE).get(key));
  }

  async set(key: IDBValidKey, value: unknown): Promise<void> {
    const db = await this.opened;
    if (!db) return;
    const tx = db.transaction([CUSTOM_STORE], 'readwrite');
    tx.objectStore(CUSTOM_STORE).put(value, key);
    await transactionDone(tx);
  }
}

/** Reads every stored update of a document database (diagnostics and tests). */
export async function readStoredUpdates(name: string, factory: IDBFactory = globalThis.indexedDB): Promise<Uint8Array[]> {
  const db = await openDocumentDatabase(name, factory);
  try {
    const rows = await requestPromise(db.transaction([UPDATES_STORE], 'readonly').objectStore(UPDATES_STORE).getAll());
    return (rows as Uint8Array[]).map((value) => new Uint8Array(value));
  } finally {
    db.close();
  }
}
