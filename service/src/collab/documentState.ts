import * as Y from 'yjs';
import type { Connection, Hocuspocus } from '@hocuspocus/server';
import type { Storage } from '../storage/storage.js';
import type { DocumentRow } from '../storage/schema.js';
import { newId } from '../util/ids.js';

/** Serialises async work per key so reads and writes of one document never interleave. */
class KeyedMutex {
  private readonly tails = new Map<string, Promise<unknown>>();

  run<T>(key: string, work: () => Promise<T>): Promise<T> {
    const prev = this.tails.get(key) ?? Promise.resolve();
    const next = prev.then(work, work);
    const tail = next.catch(() => undefined);
    this.tails.set(key, tail);
    void tail.then(() => {
      if (this.tails.get(key) === tail) this.tails.delete(key);
    });
    return next;
  }
}

export const REST_ORIGIN = 'rest-push';

const EMPTY_UPDATE = Y.encodeStateAsUpdate(new Y.Doc());

/**
 * A loaded document's stored log entries are deleted once this many have been written since
 * the last deletion (and when it unloads): deleting them at every store costs a transaction
 * touching pages all over the log, while entries already in the stored state cost only space.
 */
const TRIM_EVERY = 64;

/** Scratch documents get a fixed id: a random one costs dozens of calls to the system's random source. */
const scratchDoc = () => new Y.Doc({ guid: 'scratch' });

const equal = (a: Uint8Array, b: Uint8Array): boolean => a.length === b.length && Buffer.from(a).equals(Buffer.from(b));

/** Throws when `update` is not a readable Yjs update. */
export function assertUpdate(update: Uint8Array): void {
  const probe = scratchDoc();
  try {
    Y.applyUpdate(probe, update);
  } finally {
    probe.destroy();
  }
}

/** Refusal of a live update whose log write failed: the client is told, and nothing is acknowledged. */
export class JournalError extends Error {
  readonly code = 1011;
  readonly reason = 'update-not-stored';

  constructor(cause: unknown) {
    super(`The update could not be written to the log: ${cause instanceof Error ? cause.message : String(cause)}`);
    this.name = 'JournalError';
  }
}

/** What is known about a loaded document between two stores. */
interface LiveDoc {
  /** `yjs_version` of the stored state this document contains; null once another writer may have changed it. */
  storedVersion: number | null;
  /** Changed since its state was last stored. */
  dirty: boolean;
  /** Highest log sequence number written for it, counting the entries replayed when it was loaded. */
  lastSeq: number;
  /** Sequence numbers of logged updates not yet applied to it (their messages are still on their way). */
  pending: Set<number>;
  /** Log entries up to this sequence number are held by the stored state and may be deleted. */
  storedThrough: number;
  /** Entries written since the log was last trimmed for it. */
  untrimmed: number;
  detach(): void;
}

interface QueuedEntry {
  row: { id: string; document_id: string; seq: number; update: Uint8Array };
  live: LiveDoc | undefined;
  resolve(): void;
  reject(err: unknown): void;
}

/**
 * The single CRDT truth of every document. The live socket, REST pushes and snapshots
 * all come through here: a loaded document is changed in memory (so connected clients
 * see it) and written through; an unloaded one is merged into the stored state.
 * Writes always merge into what is stored, never replace it, so no path can drop an
 * update another path already wrote. `yjs_version` rises by one on every write that
 * changes the state.
 */
export class DocumentState {
  private readonly mutex = new KeyedMutex();
  private hocuspocus: Hocuspocus | null = null;
  /** Documents whose stored state has been read into memory and not unloaded since. */
  private readonly live = new Map<string, LiveDoc>();
  /** Log entries of this event-loop turn, written together at its end. */
  private queue: QueuedEntry[] = [];
  private flushScheduled = false;
  /** The last log write; the next waits for it, so acknowledgements keep the order of arrival. */
  private lastFlush: Promise<void> = Promise.resolve();

  constructor(private readonly storage: Storage) {}

  attach(hocuspocus: Hocuspocus): void {
    this.hocuspocus = hocuspocus;
  }

  private lastSeq = 0;

  /**
   * Writes a live update to the update log before the socket applies and acknowledges it,
   * so an update a client saw acknowledged survives even a crash before the next store.
   * Every update that arrives in one event-loop turn goes into the same transaction at the
   * end of that turn; the promise settles once that transaction has committed (or failed,
   * with a JournalError for every update in it).
   */
  journal(id: string, update: Uint8Array): Promise<void> {
    this.lastSeq = Math.max(this.lastSeq + 1, Date.now() * 1000);
    const seq = this.lastSeq;
    const live = this.live.get(id);
    if (live) {
      live.pending.add(seq);
      live.lastSeq = seq;
      live.untrimmed += 1;
    }
    return new Promise<void>((resolve, reject) => {
      this.queue.push({ row: { id: newId(), document_id: id, seq, update }, live, resolve, reject });
      if (!this.flushScheduled) {
        this.flushScheduled = true;
        setImmediate(() => {
          this.flushScheduled = false;
          const batch = this.queue;
          this.queue = [];
          this.lastFlush = this.lastFlush.then(() => this.writeBatch(batch));
        });
      }
    });
  }

  private async writeBatch(batch: QueuedEntry[]): Promise<void> {
    try {
      await this.storage.insertMany('update_log', batch.map((e) => e.row));
    } catch (err) {
      for (const e of batch) {
        e.live?.pending.delete(e.row.seq);
        e.reject(new JournalError(err));
      }
      return;
    }
    for (const e of batch) e.resolve();
    // Each waiting message is applied to its document in the microtasks that follow its
    // promise; by the next turn all of them have been.
    setImmediate(() => {
      for (const e of batch) e.live?.pending.delete(e.row.seq);
    });
  }

  /** Fills a freshly loaded document from storage, including logged updates not yet stored. */
  async load(id: string, doc: Y.Doc): Promise<void> {
    await this.mutex.run(id, async () => {
      const row = await this.storage.get('documents', id);
      if (row?.yjs_state && row.yjs_state.length > 0) Y.applyUpdate(doc, row.yjs_state);
      const logged = await this.storage.find('update_log', { document_id: id }, { orderBy: 'seq' });
      for (const entry of logged) {
        try {
          Y.applyUpdate(doc, entry.update);
        } catch {
          // A logged message that was not a valid update was refused when it arrived too.
        }
      }
      const onUpdate = () => {
        record.dirty = true;
      };
      const record: LiveDoc = {
        storedVersion: row ? row.yjs_version : null,
        dirty: logged.length > 0,
        lastSeq: logged.reduce((max, e) => Math.max(max, e.seq), 0),
        pending: new Set(),
        storedThrough: 0,
        untrimmed: logged.length,
        detach: () => doc.off('update', onUpdate),
      };
      doc.on('update', onUpdate);
      this.live.set(id, record);
    });
  }

  /**
   * Stores a loaded document. While the stored state is the one this document was loaded
   * with or last wrote, it holds everything stored, so its own state is written as is (with
   * compare-and-set on `yjs_version`) and the log entries it holds become deletable (deleted
   * in bulk, see TRIM_EVERY); otherwise its state is merged with the stored one.
   */
  storeLive(id: string, doc: Y.Doc): Promise<void> {
    return this.mutex.run(id, async () => {
      const live = this.live.get(id);
      if (!live || live.storedVersion === null) {
        await this.mergeStoredLocked(id, Y.encodeStateAsUpdate(doc));
        return;
      }
      // Every entry older than the oldest still on its way is in `doc` from here on.
      let held = live.lastSeq;
      for (const seq of live.pending) held = Math.min(held, seq - 1);
      if (live.dirty) {
        live.dirty = false;
        const state = Y.encodeStateAsUpdate(doc);
        const version = live.storedVersion;
        let written: boolean;
        try {
          written = await this.storage.update('documents', id, { yjs_state: state, yjs_version: version + 1, updated_at: Date.now() }, { yjs_version: version });
        } catch (err) {
          live.dirty = true;
          throw err;
        }
        if (!written) {
          // Someone else wrote the stored state: merge with it from now on.
          live.storedVersion = null;
          await this.mergeStoredLocked(id, state);
          return;
        }
        live.storedVersion = version + 1;
      }
      live.storedThrough = Math.max(live.storedThrough, held);
      if (live.untrimmed >= TRIM_EVERY) await this.trimLocked(id, live);
    });
  }

  private async trimLocked(id: string, live: LiveDoc): Promise<void> {
    if (live.storedThrough <= 0 || live.untrimmed === 0) return;
    live.untrimmed = live.pending.size;
    await this.storage.delete('update_log', { document_id: id }, { column: 'seq', max: live.storedThrough });
  }

  /** Forgets a document that left memory, deleting the log entries its stored state holds. */
  async unloaded(id: string): Promise<void> {
    const live = this.live.get(id);
    if (!live) return;
    live.detach();
    this.live.delete(id);
    await this.mutex.run(id, () => this.trimLocked(id, live));
  }

  /** Merges `state` into the stored state; answers the row afterwards and whether it changed. */
  persist(id: string, state: Uint8Array): Promise<{ row: DocumentRow | undefined; changed: boolean }> {
    return this.mutex.run(id, () => this.mergeStoredLocked(id, state));
  }

  private async mergeStoredLocked(id: string, update: Uint8Array): Promise<{ row: DocumentRow | undefined; changed: boolean }> {
    for (let attempt = 0; attempt < 10; attempt++) {
      const row = await this.storage.get('documents', id);
      if (!row) return { row: undefined, changed: false };
      // Logged updates are folded in too: once stored, their log entries can go.
      const logged = await this.storage.find('update_log', { document_id: id });
      const doc = scratchDoc();
      let after: Uint8Array;
      let changed: boolean;
      try {
        if (row.yjs_state && row.yjs_state.length > 0) Y.applyUpdate(doc, row.yjs_state);
        const before = Y.encodeStateAsUpdate(doc);
        Y.applyUpdate(doc, update);
        for (const entry of logged) {
          try {
            Y.applyUpdate(doc, entry.update);
          } catch {
            // Not a valid update; dropped with the others below.
          }
        }
        after = Y.encodeStateAsUpdate(doc);
        changed = !equal(before, after);
      } finally {
        doc.destroy();
      }
      const changes = { yjs_state: after, yjs_version: row.yjs_version + 1, updated_at: Date.now() };
      if (!changed || (await this.storage.update('documents', id, changes, { yjs_version: row.yjs_version }))) {
        for (const entry of logged) await this.storage.delete('update_log', { id: entry.id });
        return changed ? { row: { ...row, ...changes }, changed: true } : { row, changed: false };
      }
    }
    throw new Error(`Could not store document ${id}: too many concurrent writers.`);
  }

  /**
   * Merges an update (a full state or a delta, Yjs update encoding) into the document:
   * into the live copy when one is loaded, so connected clients receive it, else into storage.
   */
  async merge(id: string, update: Uint8Array): Promise<{ row: DocumentRow | undefined; changed: boolean }> {
    assertUpdate(update);
    for (;;) {
      if (this.hocuspocus && (this.live.has(id) || this.hocuspocus.documents.has(id))) return this.mergeLive(id, update);
      const result = await this.mutex.run(id, async () => {
        // Checked again under the lock: a load that finished meanwhile must get the update in memory.
        if (this.live.has(id)) return null;
        return this.mergeStoredLocked(id, update);
      });
      if (result) return result;
    }
  }

  private async mergeLive(id: string, update: Uint8Array): Promise<{ row: DocumentRow | undefined; changed: boolean }> {
    const hocuspocus = this.hocuspocus as Hocuspocus;
    const connection = await hocuspocus.openDirectConnection(id, { origin: REST_ORIGIN });
    let changed = false;
    try {
      await connection.transact((doc) => {
        const before = Y.encodeStateAsUpdate(doc);
        Y.applyUpdate(doc, update, REST_ORIGIN);
        changed = !equal(before, Y.encodeStateAsUpdate(doc));
      });
    } finally {
      // Ending the direct connection runs the store hook, which writes the merged state.
      await connection.disconnect();
    }
    const row = await this.mutex.run(id, () => this.storage.get('documents', id));
    return { row, changed };
  }

  /**
   * The row with every logged update folded into its stored state. Logged updates of an
   * unloaded document exist only after a crash; the first reader stores them.
   */
  async settle(row: DocumentRow): Promise<DocumentRow> {
    if (this.live.has(row.id) || this.hocuspocus?.documents.has(row.id)) return row;
    const [pending] = await this.storage.find('update_log', { document_id: row.id }, { limit: 1 });
    if (!pending) return row;
    const result = await this.mutex.run(row.id, async () => (this.live.has(row.id) ? null : this.mergeStoredLocked(row.id, EMPTY_UPDATE)));
    return result?.row ?? row;
  }

  /** The current full state: from memory when loaded, else as stored. */
  async currentState(row: DocumentRow): Promise<Uint8Array | null> {
    const live = this.hocuspocus?.documents.get(row.id);
    if (live) return Y.encodeStateAsUpdate(live);
    return row.yjs_state;
  }

  /** Writes every loaded document; used before shutting down. */
  async flushAll(): Promise<void> {
    if (!this.hocuspocus) return;
    for (const [id, doc] of this.hocuspocus.documents) await this.storeLive(id, doc);
  }

  /**
   * Disconnects every live client of a document (access changed or the document is going away).
   * The socket itself is closed, not only the document on it: a client then reconnects and is
   * authorised afresh, where a document-level close would leave it on an open socket that
   * neither syncs nor reconnects.
   */
  evict(id: string): void {
    const doc = this.hocuspocus?.documents.get(id);
    if (!doc) return;
    for (const connection of doc.getConnections()) dropSocket(connection, 4205, 'access-changed');
  }
}

/** Closes a connection's document and then its WebSocket, so the client reconnects and re-authenticates. */
export function dropSocket(connection: Connection, code: number, reason: string): void {
  connection.close({ code, reason });
  try {
    (connection as unknown as { webSocket?: { close(code: number, reason: string): void } }).webSocket?.close(code, reason);
  } catch {
    // already closed
  }
}
