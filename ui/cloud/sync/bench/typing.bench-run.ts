import 'fake-indexeddb/auto';
import os from 'node:os';
import { it, vi } from 'vitest';
import { extractUuid } from '../../../data/ids';
import { failedSnapshotStore } from '../../backup/failedSnapshotStore';
import { SnapshotClient } from '../../backup/snapshotClient';
import { SnapshotManager } from '../../backup/snapshotManager';
import { FailedSnapshotStore } from '../../backup/failedSnapshotStore';
import { createSyncHarness } from '../../testing/syncHarness';
import { AutoSyncService } from '../autoSyncService';
import { RequestLimiter } from '../limiter';
import { NetworkStatusMonitor } from '../networkStatus';
import { SyncModeService } from '../syncModeService';
import { DIRTY_DEBOUNCE_MS } from '../../../data/collab/yjsDocumentManager';

void failedSnapshotStore;

const SECONDS = Number(process.env.BENCH_TYPING_SECONDS ?? 120);
const FAKE: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] };

async function drain(turns = 20) {
  for (let i = 0; i < turns; i++) await new Promise((resolve) => setImmediate(resolve));
}

it(`bytes sent per keystroke over ${SECONDS} s of scripted typing in a 20 KB document`, async () => {
  const saved = [console.log, console.warn];
  console.log = console.warn = () => {};
  const h = await createSyncHarness();
  const doc = await h.addDocument('Twenty kilobytes of text to start from. '.repeat(512).slice(0, 20 * 1024));
  await h.sync.pushDocument(doc.id);
  const bare = extractUuid(doc.id);
  const entry = h.manager.getDocument(bare, { enableWebSocket: false });
  let rawBytes = 0;
  let keystrokes = 0;
  entry.ydoc.on('update', (update: Uint8Array, origin: unknown) => {
    if (origin && typeof origin === 'object' && 'key' in origin) rawBytes += update.length;
  });

  const network = new NetworkStatusMonitor({ isOnline: () => true, events: undefined });
  const modes = new SyncModeService({ db: h.db, service: h.service, account: h.account, sync: h.sync, events: h.events });
  const auto = new AutoSyncService({ db: h.db, account: h.account, sync: h.sync, modes, network, isGlobalSyncEnabled: () => true, events: h.events });
  const client = new SnapshotClient({ baseUrl: () => 'http://cloud.test', token: () => 'token-ann', refresh: async () => {}, fetch: h.cloud.fetch, limiter: new RequestLimiter() });
  const backups = new SnapshotManager({
    documentId: bare, ydoc: entry.ydoc, isAuthenticated: () => true, accountId: () => 'ann',
    isLocalEdit: (origin) => !!origin && typeof origin === 'object' && 'key' in origin,
    lookupStatus: async (id) => (await h.db.documents.get(id))?.syncStatus ?? null,
    client, store: new FailedSnapshotStore(h.db),
  });
  const before = h.cloud.calls.length;

  vi.useFakeTimers(FAKE);
  // A typist: words of six keys 150 ms apart, a space, a pause of 3 s every ten words.
  let elapsed = 0;
  let words = 0;
  let dirtyTimer: ReturnType<typeof setTimeout> | null = null;
  while (elapsed < SECONDS * 1000) {
    for (const key of 'words ') {
      h.type(doc.id, key);
      keystrokes++;
      // The library's dirty marking (as the store does it) feeds auto-sync.
      if (dirtyTimer) clearTimeout(dirtyTimer);
      dirtyTimer = setTimeout(() => void auto.onDocumentModified(doc.id), DIRTY_DEBOUNCE_MS);
      await vi.advanceTimersByTimeAsync(150);
      await drain(2);
      elapsed += 150;
    }
    if (++words % 10 === 0) {
      for (let t = 0; t < 3000; t += 250) {
        await vi.advanceTimersByTimeAsync(250);
        await drain();
      }
      elapsed += 3000;
    }
  }
  for (let t = 0; t < 15_000; t += 250) {
    await vi.advanceTimersByTimeAsync(250);
    await drain();
  }
  vi.useRealTimers();
  backups.destroy();
  auto.destroy();
  [console.log, console.warn] = saved;

  const calls = h.cloud.calls.slice(before);
  const sum = (test: (path: string, method: string) => boolean) => calls.filter((c) => test(c.path, c.method)).reduce((n, c) => n + c.bytes, 0);
  const autoSync = sum((p, m) => m === 'PATCH' && /\/documents\/[^/]+$/.test(p));
  const backup = sum((p) => p.endsWith('/snapshot'));
  const history = sum((p) => p.endsWith('/snapshots'));
  const per = (n: number) => (n / keystrokes).toFixed(0).padStart(8) + ' B/key';
  console.log(
    [
      `typing: ${keystrokes} keystrokes over ${SECONDS} s in a 20 KB document (load average ${os.loadavg()[0].toFixed(1)})`,
      `  raw Yjs updates   ${per(rawBytes)}  (${rawBytes} B)`,
      `  auto-sync pushes  ${per(autoSync)}  (${calls.filter((c) => c.method === 'PATCH').length} requests)`,
      `  backups           ${per(backup)}  (${calls.filter((c) => c.path.endsWith('/snapshot')).length} requests)`,
      `  history snapshots ${per(history)}  (${calls.filter((c) => c.path.endsWith('/snapshots')).length} requests)`,
      `  all sync traffic  ${per(autoSync + backup + history)}  = ${((autoSync + backup + history) / Math.max(1, rawBytes)).toFixed(0)}× the raw updates`,
    ].join('\n'),
  );
  h.close();
});
