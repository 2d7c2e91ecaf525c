import * as Y from 'yjs';
import { DocumentPersistence, openDocumentDatabase, UPDATES_STORE } from '../persistence';

/** One round's timings, in milliseconds, and sizes. */
export interface Figures {
  chars: number;
  storedUpdates: number;
  encodeMs: number;
  compactMs: number;
  compactFloorMs: number;
  applyMs: number;
  reopenMs: number;
  reopenFloorMs: number;
  encodedBytes: number;
}

const LINE = 'The quick brown fox jumps over the lazy dog. ';

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
  });
}

/**
 * Builds a document of `chars` characters from `updates` stored updates (the
 * compaction threshold by default, where compaction really runs), then times
 * compaction and reopening against the raw Yjs work and against the bare
 * IndexedDB work of the same shape (the floor no persistence can go below).
 */
export async function measureRound(factory: IDBFactory, name: string, chars: number, updates: number): Promise<Figures> {
  const doc = new Y.Doc();
  const persistence = new DocumentPersistence(name, doc, { indexedDB: factory, compactionThreshold: Number.MAX_SAFE_INTEGER });
  await persistence.whenSynced;
  const text = doc.getText('body');
  const chunk = Math.ceil(chars / updates);
  let body = '';
  while (body.length < chars) body += LINE;
  for (let at = 0; at < chars; at += chunk) text.insert(text.length, body.slice(at, Math.min(at + chunk, chars)));
  await persistence.whenPersisted();
  const storedUpdates = persistence.storedUpdateCount;

  let started = performance.now();
  const state = Y.encodeStateAsUpdate(doc);
  const encodeMs = performance.now() - started;
  started = performance.now();
  await persistence.compact();
  const compactMs = performance.now() - started;
  await persistence.destroy();

  // Floor: the same rows written again and replaced by the same bytes, in one
  // transaction, with no Yjs work at all.
  const floorName = `${name}-floor`;
  let db = await openDocumentDatabase(floorName, factory);
  let tx = db.transaction([UPDATES_STORE], 'readwrite');
  for (let i = 0; i < storedUpdates; i++) tx.objectStore(UPDATES_STORE).add(new Uint8Array(64));
  await done(tx);
  started = performance.now();
  tx = db.transaction([UPDATES_STORE], 'readwrite');
  const store = tx.objectStore(UPDATES_STORE);
  store.getAllKeys();
  store.add(state);
  store.delete(IDBKeyRange.upperBound(storedUpdates));
  await done(tx);
  const compactFloorMs = performance.now() - started;
  db.close();

  started = performance.now();
  Y.applyUpdate(new Y.Doc(), state);
  const applyMs = performance.now() - started;

  started = performance.now();
  db = await openDocumentDatabase(floorName, factory);
  tx = db.transaction([UPDATES_STORE], 'readwrite');
  tx.objectStore(UPDATES_STORE).getAll();
  tx.objectStore(UPDATES_STORE).add(new Uint8Array([0, 0]));
  await done(tx);
  const reopenFloorMs = performance.now() - started;
  db.close();

  started = performance.now();
  const again = new DocumentPersistence(name, new Y.Doc(), { indexedDB: factory });
  await again.whenSynced;
  const reopenMs = performance.now() - started;
  await again.clearData();
  await new Promise<void>((resolve) => {
    const request = factory.deleteDatabase(floorName);
    request.onsuccess = request.onerror = () => resolve();
  });

  return { chars: text.length, storedUpdates, encodeMs, compactMs, compactFloorMs, applyMs, reopenMs, reopenFloorMs, encodedBytes: state.length };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export function formatReport(where: string, rounds: Figures[]): string {
  const m = (key: keyof Figures) => median(rounds.map((r) => r[key]));
  const ms = (key: keyof Figures) => `${m(key).toFixed(2)} ms`;
  const rows: [string, string][] = [
    ['encodeStateAsUpdate', ms('encodeMs')],
    ['compaction (one transaction)', `${ms('compactMs')}  ratio ${(m('compactMs') / m('encodeMs')).toFixed(2)} (goal <= 2)`],
    ['  IndexedDB floor of the same work', `${ms('compactFloorMs')}  compaction / floor ${(m('compactMs') / m('compactFloorMs')).toFixed(2)}`],
    ['applyUpdate of the full state', ms('applyMs')],
    ['reopen from IndexedDB', `${ms('reopenMs')}  ratio ${(m('reopenMs') / m('applyMs')).toFixed(2)} (goal <= 2)`],
    ['  IndexedDB floor of the same work', `${ms('reopenFloorMs')}  reopen / (floor + apply) ${(m('reopenMs') / (m('reopenFloorMs') + m('applyMs'))).toFixed(2)}`],
    ['encoded state / text length', `${m('encodedBytes')} bytes / ${m('chars')} = ${(m('encodedBytes') / m('chars')).toFixed(3)}`],
  ];
  return [
    `${where}: ${m('chars')} characters in ${m('storedUpdates')} stored updates, median of ${rounds.length} rounds`,
    ...rows.map(([label, value]) => `  ${label.padEnd(36)} ${value}`),
  ].join('\n');
}
