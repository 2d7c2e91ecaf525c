import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { UnifiedDatabase } from '../../data/database';
import { ORIGIN_PROVIDER, ORIGIN_REMOTE_PULL } from '../../data/collab/origins';
import { RequestLimiter } from '../sync/limiter';
import { FailedSnapshotStore, CIRCUIT_BREAKER_PAUSE_MS, MAX_RETRIES } from './failedSnapshotStore';
import { GlobalRetryManager } from './globalRetryManager';
import { SnapshotClient } from './snapshotClient';
import { HISTORY_THROTTLE_MS, SnapshotManager, resetHistoryThrottle } from './snapshotManager';
import { SyncNotificationService, type Notice } from './syncNotificationService';

const DOC = '11111111-0000-4000-8000-000000000001';
const USER = { key: 'y-sync$' };
const PERSISTENCE = { persistence: true };

interface Sent {
  path: string;
  body: Record<string, unknown>;
  keepalive: boolean;
  auth: string;
}

let db: UnifiedDatabase;
let clock: number;
let store: FailedSnapshotStore;
let sent: Sent[];
let answers: (number | [number, Record<string, string>])[];
let token: string;
let refreshes: number;
let client: SnapshotClient;
let notices: Notice[];
let account: string | null;
let statuses: Map<string, string>;
let page: EventTarget & { visibilityState: string };
let ydoc: Y.Doc;
let managers: SnapshotManager[];

// Answers come from `answers` in order; 200 when it runs out.
const fakeFetch = async (input: RequestInfo | URL, init: RequestInit = {}) => {
  const headers = init.headers as Record<string, string>;
  sent.push({ path: new URL(String(input)).pathname, body: JSON.parse(String(init.body)), keepalive: !!init.keepalive, auth: headers.Authorization });
  const next = answers.shift() ?? 200;
  const [status, extra] = Array.isArray(next) ? next : [next, {}];
  return new Response('{}', { status, statusText: status === 500 ? 'Internal Server Error' : status === 403 ? 'Forbidden' : '', headers: extra });
};

beforeEach(() => {
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  db = new UnifiedDatabase({ indexedDB: new IDBFactory(), IDBKeyRange });
  clock = Date.UTC(2026, 0, 1);
  store = new FailedSnapshotStore(db, () => clock, () => 0.5);
  sent = [];
  answers = [];
  token = 'token-1';
  refreshes = 0;
  client = new SnapshotClient({ baseUrl: () => 'http://cloud.test', token: () => token, refresh: async () => void (refreshes++, (token = 'token-2')), fetch: fakeFetch, limiter: new RequestLimiter() });
  notices = [];
  account = 'ann';
  statuses = new Map([[DOC, 'synced']]);
  page = Object.assign(new EventTarget(), { visibilityState: 'visible' });
  ydoc = new Y.Doc();
  managers = [];
  resetHistoryThrottle();
});
afterEach(() => {
  for (const m of managers) m.destroy();
  vi.useRealTimers();
  db.close();
  vi.restoreAllMocks();
});

function manager(options: { signedIn?: boolean } = {}) {
  const m = new SnapshotManager({
    documentId: DOC,
    ydoc,
    isAuthenticated: () => options.signedIn ?? account !== null,
    accountId: () => account,
    isLocalEdit: (origin) => origin !== ORIGIN_PROVIDER && origin !== ORIGIN_REMOTE_PULL && origin !== PERSISTENCE,
    lookupStatus: async (id) => statuses.get(id) ?? null,
    client,
    store,
    page: { document: page as unknown as Document, window: page as unknown as Window },
    now: () => Date.now(),
  });
  managers.push(m);
  return m;
}

const edit = (text: string, origin: unknown = USER) => ydoc.transact(() => ydoc.getText('t').insert(0, text), origin);
const backups = () => sent.filter((s) => s.path.endsWith('/snapshot'));
const history = () => sent.filter((s) => s.path.endsWith('/snapshots'));

async function drain(turns = 30) {
  for (let i = 0; i < turns; i++) await new Promise((resolve) => setImmediate(resolve));
}
async function advance(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
  await drain();
}
const FAKE: Parameters<typeof vi.useFakeTimers>[0] = { toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] };

describe('scheduling', () => {
  it.each([
    ['a single edit after a pause waits 2 s', [0], 2000],
    ['three quick edits (0.6 per second over the window) wait 2 s', [0, 300, 300], 2000],
    ['six quick edits wait 5 s', [0, 200, 200, 200, 200, 200], 5000],
    ['eleven quick edits wait 10 s', [0, ...Array(10).fill(100)], 10_000],
    ['an edit after a 5 s pause starts counting again', [0, 100, 100, 100, 100, 100, 5000], 2000],
  ])('%s', async (_name, gaps, delay) => {
    vi.useFakeTimers(FAKE);
    manager();
    for (const gap of gaps) {
      await advance(gap);
      edit('x');
    }
    const before = backups().length;
    await advance(delay - 50);
    expect(backups()).toHaveLength(before);
    await advance(100);
    expect(backups()).toHaveLength(before + 1);
  });

  it('rates map to pauses', () => {
    expect([1, 5, 6, 10, 11].map((n) => SnapshotManager.delayFor(n))).toEqual([2000, 2000, 5000, 5000, 10_000]);
  });

  it('only the user’s edits schedule a backup: not the live connection, storage or pulls', async () => {
    vi.useFakeTimers(FAKE);
    manager();
    edit('a', ORIGIN_PROVIDER);
    edit('b', ORIGIN_REMOTE_PULL);
    edit('c', PERSISTENCE);
    await advance(15_000);
    expect(sent).toEqual([]);
  });

  it('hiding the page sends a pending backup at once', async () => {
    vi.useFakeTimers(FAKE);
    manager();
    edit('x');
    page.visibilityState = 'hidden';
    page.dispatchEvent(new Event('visibilitychange'));
    await drain();
    expect(backups()).toHaveLength(1);
  });

  it('a local-only document is never backed up and reports not backing up', async () => {
    vi.useFakeTimers(FAKE);
    statuses.set(DOC, 'local');
    const m = manager();
    edit('x');
    await advance(3000);
    expect(sent).toEqual([]);
    expect(m.getSyncStatus().isBackingUp).toBe(false);
  });

  it('a guest never backs up', async () => {
    vi.useFakeTimers(FAKE);
    const m = manager({ signedIn: false });
    edit('x');
    await advance(15_000);
    expect(m.forceSnapshot()).toBe(false);
    expect(sent).toEqual([]);
  });

  it('a second successful backup within 60 s sends no history snapshot', async () => {
    vi.useFakeTimers(FAKE);
    const m = manager();
    edit('one');
    await advance(2100);
    edit('two');
    await advance(2100);
    expect(backups()).toHaveLength(2);
    expect(history()).toHaveLength(1);
    await advance(HISTORY_THROTTLE_MS);
    m.forceSnapshot();
    await drain();
    expect(history()).toHaveLength(2);
    expect(backups()[0].body).toMatchObject({ html: expect.any(String), updated_at: expect.stringMatching(/Z$/) });
  });
});

describe('failures and the queue', () => {
  it('a 500 queues the state with a message naming the status; the first retry is due after 800–1200 ms', async () => {
    answers = [500];
    const m = manager();
    edit('x');
    await m.runSnapshot();
    const [entry] = await store.getByDocument(DOC);
    expect(entry).toMatchObject({ lastError: 'HTTP 500: Internal Server Error', retryCount: 0, accountId: 'ann' });
    expect(entry.nextRetryAt - clock).toBeGreaterThanOrEqual(800);
    expect(entry.nextRetryAt - clock).toBeLessThan(1200);
    expect(m.getSyncStatus()).toMatchObject({ lastSyncSuccess: false, isBackingUp: false });
  });

  it('back-off stays within ±20 % of 1, 2, 4, 8, 16 s', () => {
    const low = new FailedSnapshotStore(db, () => clock, () => 0);
    const high = new FailedSnapshotStore(db, () => clock, () => 0.999999);
    expect([0, 1, 2, 3, 4, 5].map((n) => low.backoff(n))).toEqual([800, 1600, 3200, 6400, 12_800, 12_800]);
    expect([0, 1, 2, 3, 4, 5].map((n) => high.backoff(n))).toEqual([1199, 2399, 4799, 9599, 19_199, 19_199]);
  });

  it('20 failures of one document leave one entry holding the newest state', async () => {
    answers = Array(20).fill(500);
    const m = manager();
    for (let i = 0; i < 20; i++) {
      edit(String(i));
      await m.runSnapshot();
    }
    const entries = await store.getByDocument(DOC);
    expect(entries).toHaveLength(1);
    const restored = new Y.Doc();
    Y.applyUpdate(restored, Uint8Array.from(atob(entries[0].yjsState), (c) => c.charCodeAt(0)));
    expect(restored.getText('t').toString()).toBe(ydoc.getText('t').toString());
  });

  it.each([
    [404, 'dropped'],
    [403, 'dropped'],
    [422, 'dropped'],
    [408, 'queued'],
    [503, 'queued'],
  ] as const)('an answer %i is %s', async (status, fate) => {
    answers = [status];
    const m = manager();
    edit('x');
    await m.runSnapshot();
    expect(await store.getPendingCount()).toBe(fate === 'queued' ? 1 : 0);
  });

  it('401 renews the session once and repeats the call with the new token', async () => {
    answers = [401, 200];
    const m = manager();
    edit('x');
    await m.runSnapshot();
    expect(refreshes).toBe(1);
    expect(backups().map((s) => s.auth)).toEqual(['Bearer token-1', 'Bearer token-2']);
    expect(await store.getPendingCount()).toBe(0);
  });

  it('429 is retried no earlier than Retry-After', async () => {
    answers = [[429, { 'Retry-After': '30' }]];
    const m = manager();
    edit('x');
    await m.runSnapshot();
    const [entry] = await store.getByDocument(DOC);
    expect(entry.nextRetryAt - clock).toBeGreaterThanOrEqual(30_000);
  });

  // Real timers: the database's transactions need them, and the unload comes before the pause ends.
  it('closing the page sends a small state with keep-alive and queues it due at once', async () => {
    manager();
    edit('x');
    page.dispatchEvent(new Event('beforeunload'));
    await vi.waitFor(async () => expect(await store.getPendingCount()).toBe(1));
    expect(backups()).toHaveLength(1);
    expect(backups()[0].keepalive).toBe(true);
    const [entry] = await store.getByDocument(DOC);
    expect(entry.nextRetryAt).toBeLessThanOrEqual(clock);
  });

  it('closing the page with a large state queues it without a keep-alive request', async () => {
    manager();
    edit('y'.repeat(70 * 1024));
    page.dispatchEvent(new Event('beforeunload'));
    await vi.waitFor(async () => expect(await store.getPendingCount()).toBe(1));
    expect(backups()).toHaveLength(0);
  });
});

describe('the retry loop', () => {
  function loop() {
    const events = new EventTarget();
    const retry = new GlobalRetryManager({ store, client, notices: new SyncNotificationService((n) => notices.push(n), () => clock), isAuthenticated: () => account !== null, accountId: () => account, events, start: false });
    return { retry, events };
  }
  async function queue(documentId: string, accountId: string | null = 'ann') {
    await store.add({ documentId, yjsState: 'AAA=', html: '<p/>', updatedAt: clock }, 'HTTP 500: Internal Server Error', accountId);
  }

  it('after the fifth failed retry an entry waits an hour, unless the network comes back', async () => {
    const { retry, events } = loop();
    await queue(DOC);
    answers = Array(6).fill(500);
    for (let i = 0; i < MAX_RETRIES; i++) {
      clock += 20_000;
      await retry.pass();
    }
    const [parked] = await store.getByDocument(DOC);
    expect(parked.retryCount).toBe(MAX_RETRIES);
    expect(parked.nextRetryAt - clock).toBe(CIRCUIT_BREAKER_PAUSE_MS);
    expect(notices.map((n) => n.title)).toEqual(['⚠️ Cloud Backup Paused']);
    clock += 20 * 60_000;
    const before = backups().length;
    await retry.pass();
    expect(backups().length).toBe(before);
    answers = [];
    events.dispatchEvent(new Event('online'));
    await vi.waitFor(async () => expect(await store.getPendingCount()).toBe(0));
    expect(notices.map((n) => n.title)).toEqual(['⚠️ Cloud Backup Paused', '✅ Cloud Backup Restored']);
  });

  it('entries wait for the account that made them; another account never sends them', async () => {
    const { retry } = loop();
    await queue(DOC, 'bob');
    clock += 2000;
    expect(await retry.forceRetry()).toEqual({ attempted: 0, succeeded: 0, failed: 0 });
    account = 'bob';
    expect(await retry.forceRetry()).toEqual({ attempted: 1, succeeded: 1, failed: 0 });
  });

  it('a growing queue is announced once per growth, not on every pass', async () => {
    const { retry } = loop();
    for (let i = 0; i < 4; i++) await queue(`11111111-0000-4000-8000-00000000010${i}`);
    await retry.pass();
    await retry.pass();
    expect(notices.map((n) => [n.title, n.description])).toEqual([['⏳ Cloud Backup Delayed', '4 backups pending. Your changes are safe locally.']]);
  });

  it('signed out: nothing is attempted', async () => {
    const { retry } = loop();
    await queue(DOC);
    clock += 2000;
    account = null;
    expect(await retry.forceRetry()).toEqual({ attempted: 0, succeeded: 0, failed: 0 });
    expect(sent).toEqual([]);
  });
});
