import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { IndexeddbPersistence } from 'y-indexeddb';
import * as Y from 'yjs';
import { COMPACTION_THRESHOLD, DocumentPersistence, readStoredUpdates } from './persistence';

let counter = 0;
const freshName = () => `kavrinel-test-${Date.now()}-${counter++}`;
const open: DocumentPersistence[] = [];

function persist(name: string, doc = new Y.Doc(), options = {}): DocumentPersistence {
  const persistence = new DocumentPersistence(name, doc, options);
  open.push(persistence);
  return persistence;
}

async function reopen(name: string): Promise<Y.Doc> {
  const doc = new Y.Doc();
  const persistence = persist(name, doc);
  await persistence.whenSynced;
  return doc;
}

function typeInto(doc: Y.Doc, text: string): void {
  const ytext = doc.getText('body');
  for (const char of text) ytext.insert(ytext.length, char);
}

afterEach(async () => {
  await Promise.all(open.splice(0).map((p) => p.destroy()));
  vi.restoreAllMocks();
});

describe('DocumentPersistence', () => {
  it('stores every change as its own row without waiting for a timer', async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const persistence = persist(name, doc);
    await persistence.whenSynced;
    typeInto(doc, 'abc');
    await persistence.whenPersisted();
    // One row for the state appended when opening, one per keystroke.
    expect(await readStoredUpdates(name)).toHaveLength(4);
  });

  it('reopens to exactly what was written, including edits made before the database opened', async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const persistence = persist(name, doc);
    typeInto(doc, 'early ');
    await persistence.whenSynced;
    typeInto(doc, 'late');
    const fragment = doc.getXmlFragment('content');
    const paragraph = new Y.XmlElement('paragraph');
    paragraph.insert(0, [new Y.XmlText('hello')]);
    fragment.insert(0, [paragraph]);
    doc.getMap('assets').set('a', 1);
    await persistence.whenPersisted();
    await persistence.destroy();

    const copy = await reopen(name);
    expect(copy.getText('body').toString()).toBe('early late');
    expect(copy.getXmlFragment('content').toString()).toBe('<paragraph>hello</paragraph>');
    expect(copy.getMap('assets').toJSON()).toEqual({ a: 1 });
    expect(Y.encodeStateVector(copy)).toEqual(Y.encodeStateVector(doc));
  });

  // The database answers only when the test lets it: the document is
  // released while IndexedDB is still opening.
  function slowOpeningFactory(): { factory: IDBFactory; letOpen: () => void } {
    let letOpen!: () => void;
    const gate = new Promise<void>((resolve) => (letOpen = resolve));
    const factory = {
      open(name: string) {
        const request = { onupgradeneeded: null, onsuccess: null, onerror: null, onblocked: null } as Record<string, ((e: Event) => void) | null> & { result?: IDBDatabase; error?: DOMException | null };
        void gate.then(() => {
          const real = indexedDB.open(name);
          for (const event of ['onupgradeneeded', 'onsuccess', 'onerror', 'onblocked'] as const) {
            real[event] = (e: Event) => {
              request.result = real.result;
              request.error = real.error;
              request[event]?.(e);
            };
          }
        });
        return request;
      },
    } as unknown as IDBFactory;
    return { factory, letOpen };
  }

  it.each([
    ['the persistence is destroyed', (p: DocumentPersistence) => p.destroy()],
    ['the document is destroyed', (p: DocumentPersistence) => p.doc.destroy()],
  ])('keeps edits made before the database opened when %s before it opens', async (_, release) => {
    const name = freshName();
    const { factory, letOpen } = slowOpeningFactory();
    const doc = new Y.Doc();
    const persistence = new DocumentPersistence(name, doc, { indexedDB: factory });
    doc.getText('_init_markdown').insert(0, 'imported version');
    typeInto(doc, 'early');
    release(persistence);
    letOpen();
    await persistence.destroy();
    expect(persistence.synced).toBe(false);

    const copy = await reopen(name);
    expect(copy.getText('_init_markdown').toString()).toBe('imported version');
    expect(copy.getText('body').toString()).toBe('early');
  });

  it('adds no row for an empty document released before the database opened', async () => {
    const name = freshName();
    const { factory, letOpen } = slowOpeningFactory();
    const persistence = new DocumentPersistence(name, new Y.Doc(), { indexedDB: factory });
    void persistence.destroy();
    letOpen();
    await persistence.destroy();
    expect(await readStoredUpdates(name)).toEqual([]);
  });

  it('loads many stored rows when no compaction ran', async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const persistence = persist(name, doc, { compactionThreshold: 10_000 });
    await persistence.whenSynced;
    const text = 'x'.repeat(350) + 'y'.repeat(350);
    typeInto(doc, text);
    await persistence.whenPersisted();
    await persistence.destroy();
    expect((await readStoredUpdates(name)).length).toBe(701);
    expect((await reopen(name)).getText('body').toString()).toBe(text);
  });

  it(`compacts at ${COMPACTION_THRESHOLD} stored rows and keeps the exact content`, async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const persistence = persist(name, doc, { compactionDelayMs: 20 });
    await persistence.whenSynced;
    const compacted = new Promise((resolve) => persistence.once('compacted', resolve));
    const text = Array.from({ length: 600 }, (_, i) => String.fromCharCode(97 + (i % 26))).join('');
    typeInto(doc, text);
    doc.getText('body').delete(10, 5);
    const expected = doc.getText('body').toString();
    await compacted;
    await persistence.whenPersisted();
    const rows = await readStoredUpdates(name);
    expect(rows).toHaveLength(1);
    await persistence.destroy();

    const copy = await reopen(name);
    expect(copy.getText('body').toString()).toBe(expected);
    expect(Y.encodeStateAsUpdate(copy)).toEqual(Y.encodeStateAsUpdate(doc));
  });

  it('does not compact below the threshold', async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const persistence = persist(name, doc, { compactionDelayMs: 5 });
    await persistence.whenSynced;
    const compact = vi.spyOn(persistence, 'compact');
    typeInto(doc, 'z'.repeat(COMPACTION_THRESHOLD - 2)); // 1 opening row + 498 = 499
    await persistence.whenPersisted();
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(compact).not.toHaveBeenCalled();
    expect(await readStoredUpdates(name)).toHaveLength(COMPACTION_THRESHOLD - 1);
  });

  it('keeps every old row when the compaction transaction fails', async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const persistence = persist(name, doc, { compactionThreshold: 10_000 });
    await persistence.whenSynced;
    typeInto(doc, 'survives');
    await persistence.whenPersisted();
    const before = await readStoredUpdates(name);

    // Fail after the compacted row was added and the old rows were deleted:
    // the transaction must roll back as a whole.
    const store = Object.getPrototypeOf(persistence.db!.transaction(['updates']).objectStore('updates')) as IDBObjectStore;
    const originalDelete = store.delete;
    store.delete = function (this: IDBObjectStore, key: IDBValidKey | IDBKeyRange) {
      const request = originalDelete.call(this, key);
      this.transaction.abort();
      return request;
    };
    const errors: unknown[] = [];
    persistence.on('error', (e) => errors.push(e));
    try {
      await persistence.compact();
    } finally {
      store.delete = originalDelete;
    }

    expect(errors).toHaveLength(1);
    expect(await readStoredUpdates(name)).toEqual(before);
    await persistence.destroy();
    expect((await reopen(name)).getText('body').toString()).toBe('survives');
  });

  it('includes rows another connection appended when compacting', async () => {
    const name = freshName();
    const first = new Y.Doc();
    const a = persist(name, first, { compactionThreshold: 10_000 });
    await a.whenSynced;
    typeInto(first, 'one ');
    await a.whenPersisted();

    const second = new Y.Doc();
    const b = persist(name, second, { compactionThreshold: 10_000 });
    await b.whenSynced;
    second.getText('other').insert(0, 'two');
    await b.whenPersisted();

    await a.compact();
    expect(first.getText('other').toString()).toBe('two');
    expect(await readStoredUpdates(name)).toHaveLength(1);
    await a.destroy();
    await b.destroy();
    const copy = await reopen(name);
    expect(copy.getText('body').toString()).toBe('one ');
    expect(copy.getText('other').toString()).toBe('two');
  });

  it('writes the layout y-indexeddb reads', async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const persistence = persist(name, doc);
    await persistence.whenSynced;
    typeInto(doc, 'shared layout');
    await persistence.set('k', 'v');
    await persistence.whenPersisted();
    await persistence.destroy();

    const theirs = new Y.Doc();
    const provider = new IndexeddbPersistence(name, theirs);
    await provider.whenSynced;
    expect(theirs.getText('body').toString()).toBe('shared layout');
    expect(await provider.get('k')).toBe('v');
    await provider.destroy();
  });

  it('reports synced and stays usable in memory when the database cannot open', async () => {
    const broken = { open: () => { throw new Error('storage disabled'); } } as unknown as IDBFactory;
    const doc = new Y.Doc();
    const persistence = new DocumentPersistence(freshName(), doc, { indexedDB: broken });
    const errors: unknown[] = [];
    persistence.on('error', (e) => errors.push(e));
    await persistence.whenSynced;
    typeInto(doc, 'memory only');
    await persistence.whenPersisted();
    expect(doc.getText('body').toString()).toBe('memory only');
    expect(errors).toHaveLength(1);
    await persistence.destroy();
  });
  it('opens with every readable row when one stored row is damaged, reports it and keeps the rows', async () => {
    const name = freshName();
    const doc = new Y.Doc();
    const first = persist(name, doc);
    await first.whenSynced;
    typeInto(doc, 'kept');
    await first.whenPersisted();
    await first.destroy();
    const good = Y.encodeStateAsUpdate(doc);
    const raw = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open(name);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    await new Promise<void>((resolve, reject) => {
      const tx = raw.transaction(['updates'], 'readwrite');
      tx.objectStore('updates').add(good.slice(0, 5));
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    });
    raw.close();
    const rowsBefore = (await readStoredUpdates(name)).length;

    const copy = new Y.Doc();
    const second = persist(name, copy, { compactionThreshold: 1, compactionDelayMs: 0 });
    const errors: unknown[] = [];
    second.on('error', (error) => errors.push(error));
    await second.whenSynced;
    expect(copy.getText('body').toString()).toBe('kept');
    expect(errors).toHaveLength(1);
    // A store that could not be read whole is never compacted: the damaged row stays for inspection.
    await second.compact();
    await second.whenPersisted();
    expect((await readStoredUpdates(name)).length).toBe(rowsBefore + 1);
  });
});
