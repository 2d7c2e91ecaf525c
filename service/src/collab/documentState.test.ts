import * as Y from 'yjs';
import { describe, expect, it } from 'vitest';
import { MemoryStorage } from '../storage/memory.js';
import type { Rows, TableName } from '../storage/schema.js';
import { DocumentState, JournalError } from './documentState.js';

/** Records every log transaction (the documents of its entries) and can refuse the next ones. */
class RecordingStorage extends MemoryStorage {
  readonly logWrites: string[][] = [];
  failLogWrites = 0;

  override async insertMany<T extends TableName>(table: T, rows: Rows[T][]): Promise<void> {
    if (table === 'update_log') {
      this.logWrites.push(rows.map((r) => (r as Rows['update_log']).document_id));
      if (this.failLogWrites > 0) {
        this.failLogWrites -= 1;
        throw new Error('disk I/O error');
      }
    }
    await super.insertMany(table, rows);
  }
}

const nextTurn = () => new Promise((r) => setImmediate(r));

function edit(text: string, clientID: number): Uint8Array {
  const d = new Y.Doc();
  d.clientID = clientID;
  d.getText('t').insert(0, text);
  return Y.encodeStateAsUpdate(d);
}

async function newDocument(storage: MemoryStorage, id: string, state: Uint8Array | null = null): Promise<void> {
  await storage.insert('documents', {
    id, workspace_id: 'w', folder_id: null, title: id, content: '', content_type: 'markdown', tags: [], owner_id: 'u',
    created_at: 1, updated_at: 1, last_opened_at: null, version: 1, yjs_version: state ? 1 : 0, yjs_state: state,
  });
}

async function logged(storage: MemoryStorage, id: string): Promise<Uint8Array[]> {
  return (await storage.find('update_log', { document_id: id }, { orderBy: 'seq' })).map((e) => e.update);
}

function textOfState(state: Uint8Array | null): string {
  const d = new Y.Doc();
  if (state) Y.applyUpdate(d, state);
  return d.getText('t').toString();
}

describe('update log', () => {
  it('writes every update of one event-loop turn in one transaction and settles them in arrival order, once written', async () => {
    const storage = new RecordingStorage();
    const state = new DocumentState(storage);
    const updates = [edit('a1', 1), edit('b1', 2), edit('a2', 3)];
    const settled: string[] = [];
    const writes = [['a', 0], ['b', 1], ['a', 2]].map(([id, i]) =>
      state.journal(id as string, updates[i as number] as Uint8Array).then(async () => {
        // Settled only after the write: the entry is already readable.
        expect((await logged(storage, id as string)).length).toBeGreaterThan(0);
        settled.push(`${id}${i}`);
      }),
    );
    expect(storage.logWrites).toEqual([]); // nothing before the turn ends
    await Promise.all(writes);
    expect(storage.logWrites).toEqual([['a', 'b', 'a']]);
    expect(settled).toEqual(['a0', 'b1', 'a2']);
    expect(await logged(storage, 'a')).toEqual([updates[0], updates[2]]);

    await state.journal('b', edit('b2', 4));
    expect(storage.logWrites).toHaveLength(2);
    expect(await logged(storage, 'b')).toHaveLength(2);
  });

  it('refuses every update of a failed transaction, keeps none of them, and writes the next turn again', async () => {
    const storage = new RecordingStorage();
    const state = new DocumentState(storage);
    storage.failLogWrites = 1;
    const outcomes = await Promise.allSettled([state.journal('a', edit('x', 1)), state.journal('b', edit('y', 2))]);
    for (const outcome of outcomes) {
      expect(outcome.status).toBe('rejected');
      expect((outcome as PromiseRejectedResult).reason).toBeInstanceOf(JournalError);
      expect((outcome as PromiseRejectedResult).reason).toMatchObject({ reason: 'update-not-stored' });
    }
    expect(await storage.find('update_log', {})).toEqual([]);
    await state.journal('a', edit('z', 3));
    expect(await logged(storage, 'a')).toHaveLength(1);
  });
});

describe('storing a loaded document', () => {
  it('deletes only log entries the stored state holds: on unloading, and in bulk while loaded', async () => {
    const storage = new RecordingStorage();
    const state = new DocumentState(storage);
    await newDocument(storage, 'd');
    const doc = new Y.Doc();
    await state.load('d', doc);

    const first = edit('first ', 1);
    await state.journal('d', first);
    // Written but not yet applied (its message is still on its way): neither a store nor unloading may drop it.
    await state.storeLive('d', doc);
    await state.unloaded('d');
    expect(await logged(storage, 'd')).toEqual([first]);

    // Loading again replays it; once stored, unloading drops it.
    const again = new Y.Doc();
    await state.load('d', again);
    expect(again.getText('t').toString()).toBe('first ');
    await state.storeLive('d', again);
    const row = await storage.get('documents', 'd');
    expect(textOfState(row?.yjs_state ?? null)).toBe('first ');
    expect(row?.yjs_version).toBe(1);
    await state.unloaded('d');
    expect(await logged(storage, 'd')).toEqual([]);

    // Nothing changed since: no new version. Many applied updates are deleted without unloading.
    const third = new Y.Doc();
    await state.load('d', third);
    await state.storeLive('d', third);
    expect((await storage.get('documents', 'd'))?.yjs_version).toBe(1);
    for (let i = 0; i < 100; i++) {
      const update = edit(`${i} `, 10 + i);
      await state.journal('d', update);
      Y.applyUpdate(third, update);
    }
    await nextTurn();
    await state.storeLive('d', third);
    expect(await logged(storage, 'd')).toEqual([]);
    expect(textOfState((await storage.get('documents', 'd'))?.yjs_state ?? null)).toContain('99 ');
  });

  it('replays logged updates on load, and merges instead of overwriting when someone else wrote the stored state', async () => {
    const storage = new RecordingStorage();
    const state = new DocumentState(storage);
    await newDocument(storage, 'd', edit('stored ', 1));
    await storage.insert('update_log', { id: 'e1', document_id: 'd', seq: 5, update: edit('logged ', 2) });
    const doc = new Y.Doc();
    await state.load('d', doc);
    expect(doc.getText('t').toString()).toContain('logged');

    // Another writer replaces the stored state behind the loaded copy's back.
    await storage.update('documents', 'd', { yjs_state: Y.mergeUpdates([edit('stored ', 1), edit('theirs ', 3)]), yjs_version: 2 });
    doc.getText('t').insert(0, 'mine ');
    await state.storeLive('d', doc);
    const text = textOfState((await storage.get('documents', 'd'))?.yjs_state ?? null);
    for (const part of ['stored', 'logged', 'theirs', 'mine']) expect(text).toContain(part);
    expect(await logged(storage, 'd')).toEqual([]);
  });
});
