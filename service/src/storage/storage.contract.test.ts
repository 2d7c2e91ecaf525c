import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { MemoryStorage } from './memory.js';
import type { DocumentRow } from './schema.js';
import { SqliteStorage } from './sqlite.js';
import { DuplicateError, type Storage } from './storage.js';

interface Backend {
  name: string;
  open(dir: string): Storage;
  reopens: boolean;
}

const backends: Backend[] = [
  { name: 'sqlite', open: (dir) => new SqliteStorage(join(dir, 'db.sqlite')), reopens: true },
  { name: 'memory', open: () => new MemoryStorage(), reopens: false },
];

function doc(id: string, over: Partial<DocumentRow> = {}): DocumentRow {
  return {
    id, workspace_id: 'w1', folder_id: null, title: `Doc ${id}`, content: '# hi', content_type: 'markdown',
    tags: ['a', 'b'], owner_id: 'u1', created_at: 1000, updated_at: 1000, last_opened_at: null, version: 1,
    yjs_version: 0, yjs_state: null, ...over,
  };
}

describe.each(backends)('storage contract: $name', (backend) => {
  let dir: string;
  let store: Storage;

  beforeEach(() => {
    dir = mkdtempSync(join(tmpdir(), 'quorvel-store-'));
    store = backend.open(dir);
  });
  afterEach(async () => {
    await store.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('round-trips every column type', async () => {
    const state = new Uint8Array([1, 2, 3, 250]);
    await store.insert('documents', doc('d1', { yjs_state: state, last_opened_at: 5 }));
    const got = await store.get('documents', 'd1');
    expect(got).toEqual(doc('d1', { yjs_state: state, last_opened_at: 5 }));
    expect(got?.yjs_state).toBeInstanceOf(Uint8Array);
    await store.insert('users', {
      id: 'u1', email: 'a@x.io', password_hash: 'h', attributes: { name: 'Ann' }, confirmed: true, mfa_enabled: false,
      mfa_secret: null, pending_mfa_secret: null, mfa_last_step: 0, is_admin: false, suspended_at: null, tokens_valid_after: 0, created_at: 1, updated_at: 2,
    });
    const user = await store.get('users', 'u1');
    expect(user?.confirmed).toBe(true);
    expect(user?.mfa_enabled).toBe(false);
    expect(user?.attributes).toEqual({ name: 'Ann' });
  });

  it('answers undefined for a missing row and finds by equality, null and order', async () => {
    expect(await store.get('documents', 'nope')).toBeUndefined();
    await store.insert('documents', doc('d1', { folder_id: 'f1', updated_at: 3 }));
    await store.insert('documents', doc('d2', { updated_at: 1 }));
    await store.insert('documents', doc('d3', { workspace_id: 'w2', updated_at: 2 }));
    expect((await store.find('documents', { workspace_id: 'w1' })).map((d) => d.id).sort()).toEqual(['d1', 'd2']);
    expect((await store.find('documents', { folder_id: null })).map((d) => d.id).sort()).toEqual(['d2', 'd3']);
    const ordered = await store.find('documents', {}, { orderBy: 'updated_at', descending: true, limit: 2 });
    expect(ordered.map((d) => d.id)).toEqual(['d1', 'd3']);
    expect((await store.findIn('documents', 'id', ['d3', 'd1', 'zz'])).map((d) => d.id).sort()).toEqual(['d1', 'd3']);
    expect(await store.findIn('documents', 'id', [])).toEqual([]);
  });

  it('refuses duplicate ids and unique columns', async () => {
    await store.insert('documents', doc('d1'));
    await expect(store.insert('documents', doc('d1'))).rejects.toBeInstanceOf(DuplicateError);
    const member = { document_id: 'd1', user_id: 'u2', role: 'editor', created_at: 1 };
    await store.insert('document_members', { id: 'm1', ...member });
    await expect(store.insert('document_members', { id: 'm2', ...member })).rejects.toBeInstanceOf(DuplicateError);
  });

  it('updates with compare-and-set so only one of two racing writers wins', async () => {
    await store.insert('documents', doc('d1', { yjs_version: 4 }));
    const a = store.update('documents', 'd1', { yjs_version: 5, content: 'A' }, { yjs_version: 4 });
    const b = store.update('documents', 'd1', { yjs_version: 5, content: 'B' }, { yjs_version: 4 });
    const results = await Promise.all([a, b]);
    expect(results.filter(Boolean)).toHaveLength(1);
    const got = await store.get('documents', 'd1');
    expect(got?.yjs_version).toBe(5);
    expect(got?.content).toBe(results[0] ? 'A' : 'B');
    expect(await store.update('documents', 'missing', { title: 'x' })).toBe(false);
  });

  it('deletes only what matches and refuses an empty condition', async () => {
    await store.insert('documents', doc('d1'));
    await store.insert('documents', doc('d2', { workspace_id: 'w2' }));
    expect(await store.delete('documents', { workspace_id: 'w2' })).toBe(1);
    expect(await store.get('documents', 'd1')).toBeDefined();
    await expect(store.delete('documents', {})).rejects.toThrow(RangeError);
  });

  it('inserts a batch whole or, when one row is refused, not at all', async () => {
    const entry = (id: string, seq: number) => ({ id, document_id: 'd1', seq, update: new Uint8Array([seq]) });
    await store.insertMany('update_log', [entry('a', 1), entry('b', 2)]);
    await store.insertMany('update_log', []);
    expect((await store.find('update_log', { document_id: 'd1' }, { orderBy: 'seq' })).map((e) => e.id)).toEqual(['a', 'b']);
    for (const batch of [
      [entry('c', 3), entry('a', 4)], // clashes with a stored row
      [entry('d', 5), entry('d', 6)], // clashes within the batch
    ]) {
      await expect(store.insertMany('update_log', batch)).rejects.toBeInstanceOf(DuplicateError);
    }
    expect((await store.find('update_log', { document_id: 'd1' })).map((e) => e.id).sort()).toEqual(['a', 'b']);
    const member = (id: string, user: string) => ({ id, document_id: 'd1', user_id: user, role: 'editor', created_at: 1 });
    await expect(store.insertMany('document_members', [member('m1', 'u1'), member('m2', 'u1')])).rejects.toBeInstanceOf(DuplicateError);
    expect(await store.find('document_members', {})).toEqual([]);
  });

  it('deletes up to a bound when one is given', async () => {
    for (const [id, doc, seq] of [['a', 'd1', 1], ['b', 'd1', 2], ['c', 'd1', 3], ['x', 'd2', 1]] as const) {
      await store.insert('update_log', { id, document_id: doc, seq, update: new Uint8Array([seq]) });
    }
    expect(await store.delete('update_log', { document_id: 'd1' }, { column: 'seq', max: 2 })).toBe(2);
    expect((await store.find('update_log', {})).map((e) => e.id).sort()).toEqual(['c', 'x']);
    await expect(store.delete('update_log', { document_id: 'd1' }, { column: 'nope' as never, max: 9 })).rejects.toThrow(RangeError);
  });

  it('refuses column names that are not in the schema', async () => {
    await expect(store.find('documents', { ['title" OR 1=1 --']: 'x' } as never)).rejects.toThrow(RangeError);
    await expect(store.update('documents', 'd1', { evil: 1 } as never)).rejects.toThrow(RangeError);
  });

  it.runIf(backend.reopens)('keeps rows across reopening', async () => {
    await store.insert('documents', doc('d1', { yjs_state: new Uint8Array([9]) }));
    await store.close();
    store = backend.open(dir);
    expect((await store.get('documents', 'd1'))?.yjs_state).toEqual(new Uint8Array([9]));
  });
});
