import * as Y from 'yjs';
import type { Hocuspocus } from '@hocuspocus/server';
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

const equal = (a: Uint8Array, b: Uint8Array): boolean => a.length === b.length && Buffer.from(a).equals(Buffer.from(b));

/** Throws when `update` is not a readable Yjs update. */
export function assertUpdate(update: Uint8Array): void {
  const probe = new Y.Doc();
  try {
    Y.applyUpdate(probe, update);
  } finally {
    probe.destroy();
  }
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
  private readonly live = new Set<string>();

  constructor(private readonly storage: Storage) {}

  attach(hocuspocus: Hocuspocus): void {
    this.hocuspocus = hocuspocus;
  }

  private lastSeq = 0;

  /**
   * Writes a live update to the update log before the socket acknowledges it, so an update
   * a client saw acknowledged survives even a crash before the next store.
   */
  async journal(id: string, update: Uint8Array): Promise<void> {
    this.lastSeq = Math.max(this.lastSeq + 1, Date.now() * 1000);
    await this.storage.insert('update_log', { id: newId(), document_id: id, seq: this.lastSeq, update });
  }

  /** Fills a freshly loaded document from storage, including logged updates not yet stored. */
  async load(id: string, doc: Y.Doc): Promise<void> {
    await this.mutex.run(id, async () => {
      const row = await this.storage.get('documents', id);
      if (row?.yjs_state && row.yjs_state.length > 0) Y.applyUpdate(doc, row.yjs_state);
      for (const entry of await this.storage.find('update_log', { document_id: id }, { orderBy: 'seq' })) {
        try {
          Y.applyUpdate(doc, entry.update);
        } catch {
          // A logged message that was not a valid update was refused when it arrived too.
        }
      }
      this.live.add(id);
    });
  }

  unloaded(id: string): void {
    this.live.delete(id);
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
      const doc = new Y.Doc();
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
    let state: Uint8Array | null = null;
    try {
      await connection.transact((doc) => {
        const before = Y.encodeStateAsUpdate(doc);
        Y.applyUpdate(doc, update, REST_ORIGIN);
        state = Y.encodeStateAsUpdate(doc);
        changed = !equal(before, state);
      });
    } finally {
      await connection.disconnect();
    }
    // transact() already ran the store hook; this write answers the caller with the stored row.
    const persisted = await this.persist(id, state ?? update);
    return { row: persisted.row, changed: changed || persisted.changed };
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
    for (const [id, doc] of this.hocuspocus.documents) await this.persist(id, Y.encodeStateAsUpdate(doc));
  }

  /** Disconnects every live client of a document (access changed or the document is going away). */
  evict(id: string): void {
    this.hocuspocus?.closeConnections(id);
  }
}
