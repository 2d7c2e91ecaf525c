import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStorageAccess } from '../data/storage';
import { MemoryStorage } from '../data/testing/memory-storage';
import { ApiClient } from './api-client';
import { AuthService, type RefreshLocks } from './auth-service';
import { makeCloudConfig } from './config';
import { IdentityClient } from './identity-client';
import { fakeIdentity, json, tokenExpiringIn } from './testing/fakeIdentity';
import { indexedDbHandoff, tokenFingerprint, type TokenHandoff } from './token-handoff';

// Tabs share local storage, but each tab reads a copy that other tabs' writes reach
// only after a while. `Replica` is one tab's copy: its own writes land at once, the
// other tabs' after `lagMs` (0: at once too, as in one process).
class Replica extends MemoryStorage {
  peers: Replica[] = [];
  constructor(private readonly lagMs: number) {
    super();
  }
  override setItem(k: string, v: string) {
    super.setItem(k, v);
    this.reach(() => this.peers.forEach((peer) => MemoryStorage.prototype.setItem.call(peer, k, v)));
  }
  override removeItem(k: string) {
    super.removeItem(k);
    this.reach(() => this.peers.forEach((peer) => MemoryStorage.prototype.removeItem.call(peer, k)));
  }
  private reach(deliver: () => void) {
    if (this.lagMs === 0) deliver();
    else setTimeout(deliver, this.lagMs);
  }
}

// Web Locks as the browser grants them: one holder at a time, in order of request.
function serialLocks(): RefreshLocks {
  let chain = Promise.resolve<unknown>(undefined);
  return {
    request<T>(_name: string, callback: () => Promise<T>) {
      const result = chain.then(callback);
      chain = result.catch(() => undefined);
      return result;
    },
  };
}

function session(replica: MemoryStorage, access: string, id: string) {
  for (const [key, value] of [
    ['cognito_access_token', access],
    ['cognito_id_token', id],
    ['cognito_refresh_token', 'refresh-1'],
    ['refresh_token', 'refresh-1'],
    ['cognito_username', 'user-1'],
    ['auth_token', id],
  ]) {
    MemoryStorage.prototype.setItem.call(replica, key, value);
  }
}

let renewals: number;
// Each renewal hands out tokens that differ from every earlier one.
const renew = (seconds: number) => () => {
  renewals++;
  return json(200, { AuthenticationResult: { AccessToken: tokenExpiringIn(seconds, { n: renewals }), IdToken: tokenExpiringIn(seconds, { n: renewals, 'cognito:username': 'user-1' }) } });
};

function tab(replica: MemoryStorage, locks: RefreshLocks, handoff: TokenHandoff | null, answer: () => Response) {
  const storage = createStorageAccess(() => replica);
  const events = new EventTarget();
  const idp = fakeIdentity({ InitiateAuth: answer });
  const api = new ApiClient({ baseUrl: 'http://api.test', fetch: async () => json(200, {}), storage, events });
  const identity = new IdentityClient({ endpoint: 'http://api.test/identity', fetch: idp.fetch });
  const auth = new AuthService({ config: makeCloudConfig({ apiBaseUrl: 'http://api.test', clientId: 'quorvel-local' }), storage, api, identity, events, locks, handoff });
  return { auth, api, idp };
}

beforeEach(() => {
  renewals = 0;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('the handoff record', () => {
  it('is read back as written, and forgotten', async () => {
    const handoff = indexedDbHandoff(new IDBFactory())!;
    expect(await handoff.read()).toBeNull();
    await handoff.write({ fingerprint: 'abc', expiresAt: 42 });
    expect(await handoff.read()).toEqual({ fingerprint: 'abc', expiresAt: 42 });
    await handoff.write(null);
    expect(await handoff.read()).toBeNull();
  });

  it('names a token only by a fingerprint that differs between tokens', async () => {
    const [a, b] = [tokenExpiringIn(60), tokenExpiringIn(60)];
    expect(await tokenFingerprint(a)).toMatch(/^[0-9a-f]{64}$/);
    expect(await tokenFingerprint(a)).toBe(await tokenFingerprint(a));
    expect(await tokenFingerprint(a)).not.toBe(await tokenFingerprint(b));
  });
});

describe('two tabs whose copies of local storage lag behind each other', () => {
  function twoTabs(lagMs: number, handoff: () => TokenHandoff | null, seconds = 3600) {
    const first = new Replica(lagMs);
    const second = new Replica(lagMs);
    first.peers = [second];
    second.peers = [first];
    const expired = [tokenExpiringIn(-10), tokenExpiringIn(-10, { 'cognito:username': 'user-1' })] as const;
    session(first, ...expired);
    session(second, ...expired);
    const locks = serialLocks();
    const shared = handoff();
    return { first, second, a: tab(first, locks, shared, renew(seconds)), b: tab(second, locks, shared, renew(seconds)) };
  }

  it.each([
    ['at once', 0],
    ['after 1 ms', 1],
    ['after 30 ms', 30],
    ['after 300 ms', 300],
  ])('refresh once when the other tab sees the new tokens %s', async (_label, lagMs) => {
    const { a, b, second } = twoTabs(lagMs, () => indexedDbHandoff(new IDBFactory()));
    const [fromA, fromB] = await Promise.all([a.auth.refreshSession(), b.auth.refreshSession()]);
    expect(renewals).toBe(1);
    expect(fromB).toBe(fromA);
    expect(b.api.getToken()).toBe(second.getItem('cognito_id_token'));
    expect(b.api.getToken()).not.toBeNull();
  });

  // The control: the lag above is real enough to fool a tab that has only the lock.
  it('without a handoff a lagging tab cannot know and renews a second time', async () => {
    const { a, b } = twoTabs(30, () => null);
    await Promise.all([a.auth.refreshSession(), b.auth.refreshSession()]);
    expect(renewals).toBe(2);
  });

  it('takes the other tab\'s tokens even when they are already within the margin before expiry', async () => {
    // Tokens that live 20 s of an hour are renewed 60 s ahead: stale at once, yet unexpired.
    const { a, b } = twoTabs(0, () => indexedDbHandoff(new IDBFactory()), 20);
    const [fromA, fromB] = await Promise.all([a.auth.refreshSession(), b.auth.refreshSession()]);
    expect(renewals).toBe(1);
    expect(fromB).toBe(fromA);
  });

  it('a handoff naming tokens this tab never receives delays the refresh only briefly', async () => {
    const { b } = twoTabs(0, () => ({
      read: async () => ({ fingerprint: 'of tokens written elsewhere and lost', expiresAt: Date.now() + 60_000 }),
      write: async () => undefined,
    }));
    const started = Date.now();
    await b.auth.refreshSession();
    expect(renewals).toBe(1);
    expect(Date.now() - started).toBeLessThan(10_000);
  });

  it('a handoff that cannot be read or written leaves the refresh working', async () => {
    const broken: TokenHandoff = { read: () => Promise.reject(new Error('quota')), write: () => Promise.reject(new Error('quota')) };
    const { a, b } = twoTabs(0, () => broken);
    const [fromA, fromB] = await Promise.all([a.auth.refreshSession(), b.auth.refreshSession()]);
    expect(renewals).toBe(1);
    expect(fromB).toBe(fromA);
  });

  it('sign-out forgets the record', async () => {
    const handoff = indexedDbHandoff(new IDBFactory())!;
    const { a, first } = twoTabs(0, () => handoff);
    await a.auth.refreshSession();
    expect(await handoff.read()).toMatchObject({ fingerprint: await tokenFingerprint(first.getItem('cognito_access_token')!) });
    a.auth.clearSession();
    await vi.waitFor(async () => expect(await handoff.read()).toBeNull());
  });
});
