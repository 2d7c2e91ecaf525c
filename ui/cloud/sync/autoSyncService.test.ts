import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { extractUuid } from '../../data/ids';
import { createSyncHarness, plainText, type SyncHarness } from '../testing/syncHarness';
import { AUTO_SYNC_DEBOUNCE_MS, AUTO_SYNC_MAX_ATTEMPTS, AutoSyncService } from './autoSyncService';
import { NetworkStatusMonitor } from './networkStatus';
import { SyncModeService, getSyncMode } from './syncModeService';

let h: SyncHarness;
let auto: AutoSyncService;
let online: boolean;
let platformEvents: EventTarget;

// fake-indexeddb works through setImmediate, which stays real.
const FAKE_TIMERS: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] };

beforeEach(async () => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  h = await createSyncHarness();
  online = true;
  platformEvents = new EventTarget();
  const network = new NetworkStatusMonitor({ isOnline: () => online, events: platformEvents });
  const modes = new SyncModeService({ db: h.db, service: h.service, account: h.account, sync: h.sync, events: h.events });
  auto = new AutoSyncService({ db: h.db, account: h.account, sync: h.sync, modes, network, isGlobalSyncEnabled: () => h.syncOn.value, events: h.events, random: () => 0.5 });
  auto.init();
});
afterEach(() => {
  auto.destroy();
  vi.useRealTimers();
  h.close();
  vi.restoreAllMocks();
});

async function linkedDocument(text: string) {
  const doc = await h.addDocument(text);
  expect(await h.sync.pushDocument(doc.id)).toMatchObject({ success: true });
  return doc;
}

// IndexedDB work (fake-indexeddb) advances on real setImmediate turns.
async function drain(turns = 40) {
  for (let i = 0; i < turns; i++) await new Promise((resolve) => setImmediate(resolve));
}

// Lets timers and the IndexedDB work they start run, a slice at a time.
async function pass(ms: number) {
  for (let t = 0; t < ms; t += 250) {
    await vi.advanceTimersByTimeAsync(250);
    await drain();
  }
}

// Waits (in real turns, the fake clock standing still) until `check` holds.
async function until(check: () => boolean | Promise<boolean>, what: string) {
  for (let i = 0; i < 200; i++) {
    if (await check()) return;
    await drain(10);
    await vi.advanceTimersByTimeAsync(100);
  }
  throw new Error('timed out waiting for ' + what);
}

const patches = () => h.cloud.callsTo('PATCH', '/api/v1/documents/').length;

describe('getSyncMode', () => {
  it.each([
    [{ syncStatus: 'local', syncMode: 'cloud-enabled', cloudId: 'x' }, 'local-only'],
    [{ syncStatus: 'synced', syncMode: 'cloud' }, 'cloud-enabled'],
    [{ syncStatus: 'synced', cloudId: 'x' }, 'cloud-enabled'],
    [{ syncStatus: 'syncing' }, 'pending-sync'],
    [{ syncStatus: 'modified' }, 'local-only'],
  ] as const)('%o → %s', (record, mode) => {
    expect(getSyncMode(record as never)).toBe(mode);
  });
});

describe('AutoSyncService', () => {
  it('sends an edit of a linked document after the quiet spell, once for a burst', async () => {
    const doc = await linkedDocument('start');
    vi.useFakeTimers(FAKE_TIMERS);
    const before = patches();
    for (const key of ['a', 'b', 'c']) {
      h.type(doc.id, key);
      await auto.onDocumentModified(doc.id);
      await pass(500);
    }
    expect(patches()).toBe(before);
    await pass(AUTO_SYNC_DEBOUNCE_MS + 1000);
    await until(() => patches() === before + 1, 'the push');
    await until(async () => (await h.record(doc.id)).syncStatus === 'synced', 'the record');
    expect(patches()).toBe(before + 1);
    expect(plainText(h.cloud.docOf(extractUuid(doc.id)))).toBe('startabc');
    expect(await h.record(doc.id)).toMatchObject({ syncStatus: 'synced', hasUnpushedChanges: false });
  });

  it('ignores documents that are not linked', async () => {
    const doc = await h.addDocument('local only');
    vi.useFakeTimers(FAKE_TIMERS);
    await auto.onDocumentModified(doc.id);
    await pass(AUTO_SYNC_DEBOUNCE_MS + 1000);
    expect(auto.getQueueStatus()).toEqual([]);
    expect(h.cloud.calls.filter((c) => c.path.startsWith('/api/v1/documents'))).toEqual([]);
  });

  it('a failing push is never "synced": bounded retries with back-off, then "error" and the flag kept', async () => {
    const doc = await linkedDocument('start');
    h.cloud.intercept((call) => (call.method === 'PATCH' ? new Response('{"detail":"down"}', { status: 503 }) : undefined));
    vi.useFakeTimers(FAKE_TIMERS);
    const before = patches();
    h.type(doc.id, '!');
    await auto.onDocumentModified(doc.id);
    await pass(AUTO_SYNC_DEBOUNCE_MS + 500);
    await until(() => patches() === before + 1, 'the first attempt');
    await until(async () => (await h.record(doc.id)).syncStatus === 'modified', 'the failure to be recorded');
    expect(await h.record(doc.id)).toMatchObject({ syncStatus: 'modified', hasUnpushedChanges: true });
    // The next attempt waits for its back-off (4 s for the second attempt here).
    await pass(1500);
    expect(patches()).toBe(before + 1);
    await pass(60_000);
    await until(() => auto.getQueueStatus().length === 0, 'the entry to be dropped');
    expect(patches()).toBe(before + AUTO_SYNC_MAX_ATTEMPTS);
    expect(auto.getQueueStatus()).toEqual([]);
    expect(await h.record(doc.id)).toMatchObject({ syncStatus: 'error', hasUnpushedChanges: true });
    expect(auto.getStats()).toMatchObject({ totalSynced: 0, totalFailed: AUTO_SYNC_MAX_ATTEMPTS });
  });

  it('waits while offline; coming back starts one run for the whole queue', async () => {
    const first = await linkedDocument('one');
    const second = await linkedDocument('two');
    vi.useFakeTimers(FAKE_TIMERS);
    online = false;
    platformEvents.dispatchEvent(new Event('offline'));
    h.type(first.id, '+');
    h.type(second.id, '+');
    await auto.onDocumentModified(first.id);
    await auto.onDocumentModified(second.id);
    await pass(AUTO_SYNC_DEBOUNCE_MS + 500);
    const before = patches();
    expect(auto.getQueueStatus()).toHaveLength(2);
    online = true;
    for (let i = 0; i < 5; i++) platformEvents.dispatchEvent(new Event('online'));
    await pass(AUTO_SYNC_DEBOUNCE_MS + 1500);
    await until(() => auto.getQueueStatus().length === 0, 'the queue to empty');
    expect(patches()).toBe(before + 2);
    expect(auto.getQueueStatus()).toEqual([]);
  });

  it('sign-out empties the queue', async () => {
    const doc = await linkedDocument('x');
    vi.useFakeTimers(FAKE_TIMERS);
    online = false;
    platformEvents.dispatchEvent(new Event('offline'));
    await auto.onDocumentModified(doc.id);
    await pass(AUTO_SYNC_DEBOUNCE_MS + 500);
    expect(auto.getQueueStatus()).toHaveLength(1);
    h.events.dispatchEvent(new Event('auth:logout'));
    expect(auto.getQueueStatus()).toEqual([]);
  });
});
