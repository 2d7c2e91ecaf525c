import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { Awareness } from 'y-protocols/awareness';
import type { ConnectionRequest } from '../../data/collab/yjsDocumentManager';
import { CollaborationConnection, connectionParams, type LiveConnectionDeps, type ProviderHandle, type ProviderOptions } from './liveConnection';
import type { ShareVisit } from './shareVisit';

const DOC = '3f0c2a52-6d0e-4a43-9a59-0c7d1e0b5a11';
const BASE = 'ws://collab.test:1234';
const visit: ShareVisit = { token: 'link-token/+=', mode: 'edit', documentId: DOC };

describe('connectionParams', () => {
  it.each([
    ['bearer only', 'bearer-1', null, { url: BASE, token: 'bearer-1', mode: 'bearer' }],
    ['visit and bearer', 'bearer-1', visit, { url: `${BASE}?share_token=link-token%2F%2B%3D`, token: 'bearer-1', mode: 'bearer+link' }],
    ['visit only', null, visit, { url: `${BASE}?share_token=link-token%2F%2B%3D`, token: 'link-token/+=', mode: 'link' }],
    ['neither', null, null, { url: BASE, token: '', mode: 'guest' }],
  ] as const)('%s', (_name, bearer, v, expected) => {
    expect(connectionParams(BASE, bearer, v)).toEqual(expected);
  });
});

class FakeProvider implements ProviderHandle {
  awareness: Awareness;
  synced = false;
  reconnects = 0;
  destroyed = false;
  tokensSent: string[] = [];
  constructor(readonly options: ProviderOptions) {
    this.awareness = new Awareness(options.document);
    this.tokensSent.push(options.token());
  }
  setAwarenessField(key: string, value: unknown) {
    this.awareness.setLocalStateField(key, value);
  }
  reconnect() {
    this.reconnects += 1;
    this.tokensSent.push(this.options.token());
  }
  isOrigin(origin: unknown) {
    return origin === this;
  }
  destroy() {
    this.destroyed = true;
  }
}

interface Setup {
  connection: CollaborationConnection;
  provider: FakeProvider;
  deps: LiveConnectionDeps & { refresh: ReturnType<typeof vi.fn>; endVisit: ReturnType<typeof vi.fn>; accessLost: ReturnType<typeof vi.fn> };
  request: ConnectionRequest;
  dropped: () => number;
  store: { bearer: string | null };
}

function setup(options: { bearer?: string | null; visit?: ShareVisit | null; refresh?: () => Promise<unknown>; retries?: { count: number } } = {}): Setup {
  let provider!: FakeProvider;
  let drops = 0;
  const store = { bearer: options.bearer === undefined ? 'bearer-0' : options.bearer };
  let issued = 0;
  const deps = {
    websocketUrl: () => BASE,
    bearerToken: () => store.bearer,
    refresh: vi.fn(options.refresh ?? (async () => (store.bearer = `bearer-${++issued}`))),
    shareVisit: () => options.visit ?? null,
    endVisit: vi.fn(),
    accessLost: vi.fn(),
    createProvider: (o: ProviderOptions) => (provider = new FakeProvider(o)),
  };
  const request: ConnectionRequest = {
    documentId: DOC,
    ydoc: new Y.Doc(),
    user: { name: 'Ada', color: '#ef4444' },
    shareToken: options.visit?.token ?? null,
    maxAuthRetries: 2,
    maxConnectionAttempts: 10,
    authRetries: options.retries ?? { count: 0 },
    drop: () => void drops++,
  };
  const connection = new CollaborationConnection(request, deps);
  return { connection, provider, deps, request, dropped: () => drops, store };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('CollaborationConnection', () => {
  afterEach(() => vi.restoreAllMocks());

  it('connects with the document name, the configured attempts and the presence user', () => {
    const { provider } = setup();
    expect(provider.options.name).toBe(DOC);
    expect(provider.options.maxAttempts).toBe(10);
    expect(provider.options.url).toBe(BASE);
    expect(provider.awareness.getLocalState()?.user).toEqual({ name: 'Ada', color: '#ef4444' });
  });

  it('connects as guest with a warning when there is neither bearer nor visit', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { connection, provider } = setup({ bearer: null });
    expect(connection.mode).toBe('guest');
    expect(provider.tokensSent).toEqual(['']);
    expect(warn).toHaveBeenCalled();
  });

  it('refreshes twice on refused tokens, reconnecting with each new one, then stays local-only', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { connection, provider, deps, dropped } = setup();
    provider.options.onAuthenticationFailed('invalid-token');
    await settle();
    provider.options.onAuthenticationFailed('invalid-token');
    await settle();
    expect(deps.refresh).toHaveBeenCalledTimes(2);
    expect(provider.tokensSent).toEqual(['bearer-0', 'bearer-1', 'bearer-2']);
    expect(provider.awareness.getLocalState()?.user).toEqual({ name: 'Ada', color: '#ef4444' });
    expect(connection.state).not.toBe('closed');
    provider.options.onAuthenticationFailed('invalid-token');
    await settle();
    expect(deps.refresh).toHaveBeenCalledTimes(2);
    expect(provider.destroyed).toBe(true);
    expect(connection.state).toBe('closed');
    expect(dropped()).toBe(1);
    expect(console.warn).toHaveBeenCalledWith(`🔐 [Auth Failed] ${DOC}: invalid-token (attempt 3/2)`);
  });

  it('shares the retry count with earlier connections of the same document', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { provider, deps } = setup({ retries: { count: 2 } });
    provider.options.onAuthenticationFailed('invalid-token');
    await settle();
    expect(deps.refresh).not.toHaveBeenCalled();
    expect(provider.destroyed).toBe(true);
  });

  it.each([
    ['refresh fails', async () => Promise.reject(new Error('offline'))],
    ['refresh leaves no bearer', async () => undefined],
  ])('closes and drops the connection when the %s', async (_name, refresh) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const s = setup({ refresh: async () => {
      await refresh();
      s.store.bearer = null;
    } });
    s.provider.options.onAuthenticationFailed('invalid-token');
    await settle();
    expect(s.provider.destroyed).toBe(true);
    expect(s.provider.reconnects).toBe(0);
    expect(s.dropped()).toBe(1);
  });

  it.each(['revoked', 'expired', 'max_uses_exceeded', 'invalid_token'])('a visit whose link is %s ends without a refresh', async (reason) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    for (const bearer of [null, 'bearer-0']) {
      const { provider, deps, dropped } = setup({ bearer, visit });
      provider.options.onAuthenticationFailed(reason);
      await settle();
      expect(deps.refresh).not.toHaveBeenCalled();
      expect(deps.endVisit).toHaveBeenCalledWith(DOC, reason);
      expect(provider.destroyed).toBe(true);
      expect(dropped()).toBe(1);
    }
  });

  it('ends the visit even when closing the provider throws', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { provider, deps, dropped } = setup({ bearer: null, visit });
    provider.destroy = () => {
      throw new Error('listener failed');
    };
    provider.options.onAuthenticationFailed('revoked');
    await settle();
    expect(deps.endVisit).toHaveBeenCalledWith(DOC, 'revoked');
    expect(dropped()).toBe(1);
  });

  it('a refused member (token accepted, no access) goes local-only without a refresh', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { provider, deps } = setup();
    provider.options.onAuthenticationFailed('forbidden');
    await settle();
    expect(deps.refresh).not.toHaveBeenCalled();
    expect(deps.accessLost).toHaveBeenCalledWith(DOC, 'forbidden');
    expect(provider.destroyed).toBe(true);
  });

  it('recognises its provider as the origin of remote updates and reports synced changes', () => {
    const { connection, provider } = setup();
    const seen: string[] = [];
    connection.subscribe(() => seen.push(connection.state));
    expect(connection.isOrigin(provider)).toBe(true);
    expect(connection.isOrigin({})).toBe(false);
    provider.synced = true;
    provider.options.onSyncedChange(true);
    connection.destroy();
    expect(seen).toEqual(['synced', 'closed']);
    // Still readable while the editor's caret plugin lets go of it.
    expect(connection.awareness).toBe(provider.awareness);
  });
});
