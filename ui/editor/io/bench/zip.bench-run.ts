import 'fake-indexeddb/auto';
import os from 'node:os';
import { it } from 'vitest';
import JSZip from 'jszip';
import { YjsDocumentManager } from '../../../data/collab/yjsDocumentManager';
import { benchmarkMarkdown, median } from '../../../markdown/bench/corpus';
import { markdownToHtml } from '../../../markdown/markdownToHtml';
import { replaceFragmentWithHtml } from '../../core/fragmentContent';
import { buildArchive, type ZipDocument, type ZipFolder } from '../zipExport';

/**
 * The ZIP export of 500 documents in 50 folders, each read from its stored
 * collaborative state (fake IndexedDB) and written as Markdown, against JSZip
 * compressing the same 500 strings at the same level. Also prints how much of
 * the export is reading the states from IndexedDB. Prints figures; asserts nothing.
 */

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const DOCUMENTS = 500;
const FOLDERS = 50;

const uuid = (i: number) => `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;

it('ZIP export of 500 documents in 50 folders against JSZip alone', async () => {
  const { markdown } = benchmarkMarkdown(Number(process.env.BENCH_BYTES ?? 1_000_000));
  const piece = Math.floor(markdown.length / DOCUMENTS);
  const manager = new YjsDocumentManager({ markDirty: () => {}, startCleanupTimer: false, eventTarget: null, sessionStorage: null });
  const folders: ZipFolder[] = Array.from({ length: FOLDERS }, (_, i) => ({ id: `fld_${i}`, name: `Folder ${i}`, parentId: i >= 10 ? `fld_${i % 10}` : null }));
  const documents: ZipDocument[] = [];
  for (let i = 0; i < DOCUMENTS; i++) {
    const id = uuid(i);
    const entry = manager.getDocument(id, { enableWebSocket: false });
    await entry.indexeddbProvider.whenSynced;
    replaceFragmentWithHtml(entry.ydoc.getXmlFragment('content'), markdownToHtml(markdown.slice(i * piece, (i + 1) * piece)), 'bench');
    await entry.indexeddbProvider.whenPersisted();
    manager.releaseDocument(id);
    manager.destroyDocument(id);
    documents.push({ id: `doc_${id}`, title: `Document ${i}`, folderId: `fld_${i % FOLDERS}`, content: '' });
  }
  const forget = () => documents.forEach((d) => manager.getDocumentInstance(d.id.slice(4)) && manager.destroyDocument(d.id.slice(4)));

  const ours: number[] = [];
  const raw: number[] = [];
  const reads: number[] = [];
  let archiveBytes = 0;
  let inputBytes = 0;
  for (let round = 0; round < ROUNDS; round++) {
    // Reading the stored states alone: the IndexedDB part of the export.
    let start = performance.now();
    for (const d of documents) {
      const entry = manager.getDocument(d.id.slice(4), { enableWebSocket: false });
      await entry.indexeddbProvider.whenSynced;
      manager.releaseDocument(d.id.slice(4));
    }
    reads.push(performance.now() - start);
    forget();

    start = performance.now();
    const built = await buildArchive({ kind: 'workspace', name: 'Bench' }, { documents, folders, manager, download: () => {}, notify: () => {} });
    ours.push(performance.now() - start);
    archiveBytes = built.blob.size;
    forget();

    // JSZip alone with the strings the export wrote, under the same names.
    const zip = await JSZip.loadAsync(await built.blob.arrayBuffer());
    const files = await Promise.all(
      Object.values(zip.files)
        .filter((f) => !f.dir)
        .map(async (f) => [f.name, await f.async('string')] as const),
    );
    inputBytes = files.reduce((n, [, text]) => n + Buffer.byteLength(text), 0);
    start = performance.now();
    const plain = new JSZip();
    for (const [name, text] of files) plain.file(name, text);
    await plain.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 6 } });
    raw.push(performance.now() - start);
  }
  const o = median(ours);
  const r = median(raw);
  const idb = median(reads);
  console.log(
    [
      `ZIP export, ${DOCUMENTS} documents in ${FOLDERS} folders, ${(inputBytes / 1e6).toFixed(2)} MB of Markdown → ${(archiveBytes / 1e6).toFixed(2)} MB archive, ${ROUNDS} rounds (median, jsdom + fake IndexedDB), load average ${os.loadavg()[0].toFixed(1)}:`,
      `  JSZip generateAsync of the same strings (DEFLATE 6): ${r.toFixed(0)} ms`,
      `  export (states read, Markdown written, archive):      ${o.toFixed(0)} ms  (speed ratio ${(r / o).toFixed(2)}x, goal >= 0.7x)`,
      `  of which reading the stored states from IndexedDB:    ${idb.toFixed(0)} ms (${((idb / o) * 100).toFixed(0)}%)`,
    ].join('\n'),
  );
  manager.destroyAll();
});
