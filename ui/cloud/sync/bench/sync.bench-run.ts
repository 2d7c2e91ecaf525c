import os from 'node:os';
import { it } from 'vitest';
import * as Y from 'yjs';
import { extractUuid } from '../../../data/ids';
import { createSyncHarness, type SyncHarness } from '../../testing/syncHarness';
import { managerDocumentStore } from '../documentStore';
import { BatchSyncService } from '../batchSync';
import { RequestLimiter } from '../limiter';

const DOCS = Number(process.env.BENCH_DOCS ?? 1000);
const PARAGRAPH = 'Sync benchmark text with a few words in every sentence to reach about two kilobytes. ';

const ms = (n: number) => n.toFixed(1).padStart(9) + ' ms';
const quiet = () => {
  const saved = [console.log, console.warn];
  console.log = console.warn = () => {};
  return () => ([console.log, console.warn] = saved);
};

async function changedLibrary(count: number): Promise<SyncHarness> {
  const h = await createSyncHarness();
  const body = PARAGRAPH.repeat(Math.ceil(2048 / PARAGRAPH.length)).slice(0, 2048);
  for (let i = 0; i < count; i++) await h.addDocument(body, { syncStatus: 'pending' });
  return h;
}

it(`batch sync of ${DOCS} changed documents versus the same bodies by bare fetch`, async () => {
  const restore = quiet();
  const h = await changedLibrary(DOCS);
  const batch = new BatchSyncService({ db: h.db, service: h.service, api: h.api, account: h.account, documents: managerDocumentStore(h.manager), sync: h.sync, limiter: new RequestLimiter() });
  const started = performance.now();
  const result = await batch.syncWorkspace(h.workspaceId);
  const total = performance.now() - started;
  const requests = h.cloud.callsTo('POST', '/api/v1/documents/batch');
  const bodies = requests.map((c) => JSON.stringify(c.body));

  // The same bodies again, by bare fetch, to a fresh service of the same kind.
  const fresh = await createSyncHarness();
  const rawStarted = performance.now();
  for (const body of bodies) {
    const patched = body.replace(h.serviceWorkspaceId, fresh.serviceWorkspaceId);
    await fresh.cloud.fetch('http://cloud.test/api/v1/documents/batch', { method: 'POST', headers: { Authorization: 'Bearer token-ann', 'Content-Type': 'application/json' }, body: patched });
  }
  const raw = performance.now() - rawStarted;
  restore();
  const bytes = bodies.reduce((n, b) => n + b.length, 0);
  console.log(
    [
      `batch sync: ${result.successful}/${DOCS} documents in ${requests.length} requests, ${(bytes / 1024).toFixed(0)} KB (load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')})`,
      `  whole run            ${ms(total)}`,
      `  loading + serialising ${ms(batch.lastPreparationMs)}`,
      `  requests + results   ${ms(total - batch.lastPreparationMs)}`,
      `  bare fetch, same bodies ${ms(raw)}`,
      `  ratio (requests + results) / bare fetch: ${((total - batch.lastPreparationMs) / raw).toFixed(2)}×; whole run / bare fetch: ${(total / raw).toFixed(2)}×`,
    ].join('\n'),
  );
  h.close();
  fresh.close();
});

it('push round trip versus a raw GET + PATCH of the same document', async () => {
  const restore = quiet();
  const h = await changedLibrary(1);
  const [doc] = await h.db.documents.toArray();
  await h.sync.pushDocument(doc.id);
  const rounds = 50;
  let push = 0;
  let rawTotal = 0;
  for (let i = 0; i < rounds; i++) {
    h.type(doc.id, 'x');
    let t = performance.now();
    await h.sync.pushDocument(doc.id);
    push += performance.now() - t;
    const entry = h.manager.getDocumentInstance(extractUuid(doc.id))!;
    const state = Buffer.from(Y.encodeStateAsUpdate(entry.ydoc)).toString('base64');
    t = performance.now();
    await h.api.get(`/api/v1/documents/${extractUuid(doc.id)}`);
    await h.api.patch(`/api/v1/documents/${extractUuid(doc.id)}`, { content: 'x', yjs_state_b64: state, expected_yjs_version: 0 });
    rawTotal += performance.now() - t;
  }
  restore();
  console.log(`push round trip: ${ms(push / rounds)} per push, raw GET + PATCH ${ms(rawTotal / rounds)} (${(push / rawTotal).toFixed(2)}×, ${rounds} rounds, load average ${os.loadavg()[0].toFixed(1)})`);
  h.close();
});
