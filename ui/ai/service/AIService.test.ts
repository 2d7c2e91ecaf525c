import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient, ApiError, SessionEndedError } from '../../cloud/api-client';
import { createStorageAccess, type StorageAccess } from '../../data/storage';
import { MemoryStorage } from '../../data/testing/memory-storage';
import { AIService } from './AIService';
import { AI_MESSAGES, mapAIError } from './errors';
import { KeyVault, LEGACY_KEY_ENTRY, USER_KEY_ENTRY, indexedDbWrappingKey, type WrappingKeySource } from './keyVault';

const KEY = 'sk-ant-api03-user-key-0123456789';

interface Seen {
  url: string;
  headers: Record<string, string>;
  body: Record<string, unknown>;
  signal: AbortSignal | undefined;
}

let local: MemoryStorage;
let storage: StorageAccess;
let seen: Seen[];
let idb: IDBFactory;

beforeEach(() => {
  local = new MemoryStorage();
  storage = createStorageAccess(() => local);
  seen = [];
  idb = new IDBFactory();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

// A fetch double standing in for the service's AI endpoint.
function fakeFetch(answer: (s: Seen) => Response | Promise<Response>): typeof fetch {
  return (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const s: Seen = {
      url: String(input),
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : {},
      signal: init.signal ?? undefined,
    };
    seen.push(s);
    init.signal?.throwIfAborted();
    return answer(s);
  }) as typeof fetch;
}

function setup(answer: (s: Seen) => Response | Promise<Response>, opts: { baseUrl?: string; refresher?: () => Promise<unknown>; events?: EventTarget } = {}) {
  const client = new ApiClient({
    baseUrl: opts.baseUrl ?? 'https://cloud.example.test',
    fetch: fakeFetch(answer),
    storage,
    isDesktopHost: () => false,
    refreshToken: opts.refresher ?? null,
    events: opts.events ?? new EventTarget(),
  });
  const vault = new KeyVault({ storage, wrappingKey: indexedDbWrappingKey(idb) });
  return { client, vault, ai: new AIService({ client, storage, vault }) };
}

const signIn = () => {
  local.setItem('cognito_access_token', 'opaque-access');
  local.setItem('auth_token', 'opaque-access');
};

describe('AIService checks', () => {
  it('is configured with ai_provider absent and a token stored, whatever the preference says', () => {
    const { ai } = setup(() => json(200, { content: '' }));
    expect(ai.isConfigured()).toBe(false);
    local.setItem('auth_token', 'opaque');
    expect(ai.isConfigured()).toBe(true);
    local.setItem('ai_provider', 'none');
    expect(ai.isConfigured()).toBe(false);
    local.setItem('ai_provider', 'kavrinel');
    expect(ai.isConfigured()).toBe(true);
  });

  it('refuses before any request when signed out or switched off', async () => {
    const { ai } = setup(() => json(200, { content: 'x' }));
    await expect(ai.generateContent('hi')).rejects.toThrow(AI_MESSAGES.signIn);
    signIn();
    local.setItem('ai_provider', 'none');
    await expect(ai.generateContent('hi')).rejects.toThrow(AI_MESSAGES.disabled);
    expect(seen).toHaveLength(0);
  });
});

describe('AIService request', () => {
  it('sends the given options under the service names and nothing else', async () => {
    signIn();
    const { ai } = setup(() => json(200, { content: 'answer' }));
    expect(await ai.generateContent('Say hi', { systemPrompt: 'Be brief.', temperature: 0.3, maxTokens: 200, model: 'gpt-9' })).toBe('answer');
    expect(seen[0]!.url).toBe('https://cloud.example.test/api/v1/ai/generate');
    expect(seen[0]!.body).toEqual({ prompt: 'Say hi', system: 'Be brief.', temperature: 0.3, max_tokens: 200 });
    expect(seen[0]!.headers['Authorization']).toBe('Bearer opaque-access');
    expect(seen[0]!.headers['X-Client-Platform']).toBe('web');
    await ai.generateText('Plain');
    expect(seen[1]!.body).toEqual({ prompt: 'Plain' });
    expect(seen[1]!.headers['X-User-AI-Key']).toBeUndefined();
  });

  it('adds the user key header when a key is stored', async () => {
    signIn();
    const { ai } = setup(() => json(200, { content: 'ok' }));
    await ai.setUserAIKey(`  ${KEY}  `);
    await ai.generateContent('x');
    expect(seen[0]!.headers['X-User-AI-Key']).toBe(KEY);
  });

  it.each([
    ['http://cloud.example.test', false],
    ['http://192.168.1.4:7001', false],
    ['http://127.0.0.1:7001', true],
    ['http://localhost:7001', true],
    ['http://[::1]:7001', true],
    ['https://cloud.example.test', true],
  ])('sends the key to %s: %s', async (baseUrl, sent) => {
    signIn();
    const { ai } = setup(() => json(200, { content: 'ok' }), { baseUrl });
    await ai.setUserAIKey(KEY);
    if (sent) {
      await ai.generateContent('x');
      expect(seen[0]!.headers['X-User-AI-Key']).toBe(KEY);
    } else {
      await expect(ai.generateContent('x')).rejects.toThrow(AI_MESSAGES.insecureKey);
      expect(seen).toHaveLength(0);
    }
  });

  it('gives an empty text for an answer without content, and calls the chunk callback once', async () => {
    signIn();
    const { ai } = setup(() => json(200, {}));
    expect(await ai.generateContent('x')).toBe('');
    const chunks: string[] = [];
    const { ai: ai2 } = setup(() => json(200, { content: 'whole answer' }));
    expect(await ai2.generateContentStream('x', (c) => chunks.push(c))).toBe('whole answer');
    expect(chunks).toEqual(['whole answer']);
  });

  it('fails on a cut-off answer unless the caller accepts it', async () => {
    signIn();
    const { ai } = setup(() => json(200, { content: 'half a sen', truncated: true }));
    await expect(ai.generateContent('x')).rejects.toThrow(AI_MESSAGES.truncated);
    expect(await ai.generateContent('x', { allowTruncated: true })).toBe('half a sen');
  });

  it('aborts through the signal, before or during the request', async () => {
    signIn();
    let release!: () => void;
    const { ai } = setup(
      (s) =>
        new Promise<Response>((resolve, reject) => {
          release = () => resolve(json(200, { content: 'late' }));
          s.signal?.addEventListener('abort', () => reject(s.signal!.reason));
        }),
    );
    const early = new AbortController();
    early.abort();
    await expect(ai.generateContent('x', { signal: early.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(seen).toHaveLength(0);

    const ctl = new AbortController();
    const running = ai.generateContent('x', { signal: ctl.signal });
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    expect(seen[0]!.signal).toBe(ctl.signal);
    ctl.abort();
    await expect(running).rejects.toMatchObject({ name: 'AbortError' });
    release();
  });
});

describe('AIService errors', () => {
  const cases: [string, number, unknown, string][] = [
    ['key required code', 400, { detail: 'ai_key_required: add a key' }, AI_MESSAGES.keyRequired],
    ['invalid key at 400', 400, { detail: 'ai_invalid_user_key: rejected' }, AI_MESSAGES.invalidKey],
    ['invalid key only in details', 400, { error: { code: 'ai_invalid_user_key' } }, AI_MESSAGES.invalidKey],
    ['429 with any body', 429, 'slow down', AI_MESSAGES.rateLimited],
    ['rate-limit code at 400', 400, { detail: 'ai_rate_limited: wait' }, AI_MESSAGES.rateLimited],
    ['503 status', 503, {}, AI_MESSAGES.notConfigured],
    ['not-configured code', 500, { detail: 'ai_not_configured: no' }, AI_MESSAGES.notConfigured],
    ['too large', 413, { detail: 'ai_request_too_large: too long' }, AI_MESSAGES.tooLarge],
    ['refused', 422, { detail: 'ai_refused: declined' }, AI_MESSAGES.refused],
    ['unavailable', 502, { detail: 'ai_upstream_unavailable: down' }, AI_MESSAGES.unavailable],
    ['code beats status', 429, { detail: 'ai_invalid_user_key: no' }, AI_MESSAGES.invalidKey],
    ['digits in text are no status', 400, { detail: 'document 1429 failed, error 5031 and 4010' }, AI_MESSAGES.failed],
    ['other failure', 500, { detail: 'boom' }, AI_MESSAGES.failed],
  ];
  it.each(cases)('%s', async (_name, status, body, message) => {
    signIn();
    const { ai } = setup(() => (typeof body === 'string' ? new Response(body, { status }) : json(status, body)));
    await expect(ai.generateContent('x')).rejects.toThrow(message);
  });

  it('maps a network failure and a bare error object', () => {
    expect(mapAIError(new TypeError('Failed to fetch')).message).toBe(AI_MESSAGES.failed);
    expect(mapAIError(new ApiError('Unauthorized', 401, null)).message).toBe(AI_MESSAGES.signIn);
    expect(mapAIError({ message: 'x', status: 500, details: { detail: 'ai_refused' } }).message).toBe(AI_MESSAGES.refused);
  });

  it('a 429 right after a token refresh leaves the user signed in', async () => {
    local.setItem('cognito_access_token', 'old');
    local.setItem('auth_token', 'old');
    const events = new EventTarget();
    const signedOut = vi.fn();
    events.addEventListener('auth:unauthorized', signedOut);
    const holder: { client?: ApiClient } = {};
    const refresher = vi.fn(async () => {
      holder.client!.setToken('new');
      local.setItem('cognito_access_token', 'new');
    });
    const built = setup((s) => (s.headers['Authorization'] === 'Bearer old' ? json(401, { detail: 'expired' }) : json(429, { detail: 'ai_rate_limited: slow' })), { refresher, events });
    holder.client = built.client;
    await expect(built.ai.generateContent('x')).rejects.toThrow(AI_MESSAGES.rateLimited);
    expect(refresher).toHaveBeenCalledTimes(1);
    expect(seen.map((s) => s.headers['Authorization'])).toEqual(['Bearer old', 'Bearer new']);
    expect(local.getItem('auth_token')).toBe('new');
    expect(signedOut).not.toHaveBeenCalled();
    expect(built.ai.isConfigured()).toBe(true);
  });

  it('a refused refresh is reported as a sign-in problem', async () => {
    local.setItem('auth_token', 'old');
    const refresher = vi.fn(async () => {
      throw new SessionEndedError('gone');
    });
    const { ai } = setup(() => json(401, { detail: 'expired' }), { refresher });
    await expect(ai.generateContent('x')).rejects.toThrow(AI_MESSAGES.signIn);
  });

  it('never logs the key, even with the debug flag on', async () => {
    signIn();
    const lines: string[] = [];
    vi.spyOn(console, 'error').mockImplementation((...a: unknown[]) => void lines.push(a.map((x) => (typeof x === 'string' ? x : JSON.stringify(x) ?? String(x))).join(' ')));
    const client = new ApiClient({ baseUrl: 'https://c.test', fetch: fakeFetch(() => json(400, { detail: 'ai_invalid_user_key: no' })), storage, isDesktopHost: () => false });
    const vault = new KeyVault({ storage, wrappingKey: indexedDbWrappingKey(idb) });
    const ai = new AIService({ client, storage, vault, debug: true });
    await ai.setUserAIKey(KEY);
    await expect(ai.generateContent('x')).rejects.toThrow(AI_MESSAGES.invalidKey);
    expect(lines.some((l) => l.startsWith('Quorvel AI request failed:'))).toBe(true);
    for (const l of lines) expect(l).not.toContain(KEY);
  });
});

describe('the user key at rest', () => {
  const vaultFor = (factory: IDBFactory) => new KeyVault({ storage, wrappingKey: indexedDbWrappingKey(factory) });

  it('keeps only ciphertext in local storage, trimmed key readable again after a restart', async () => {
    await vaultFor(idb).write(`  ${KEY}\n`);
    const stored = local.getItem(USER_KEY_ENTRY)!;
    expect(stored.startsWith('enc:v1:')).toBe(true);
    expect(stored).not.toContain(KEY);
    expect(stored).not.toContain(btoa(KEY).slice(0, 12));
    // A new vault over the same IndexedDB and storage stands for the next start.
    expect(await vaultFor(idb).read()).toBe(KEY);
    expect(await vaultFor(idb).mode()).toBe('encrypted');
  });

  it('encrypts a clear key found under either entry and erases the clear copy', async () => {
    local.setItem(LEGACY_KEY_ENTRY, `  ${KEY} `);
    expect(await vaultFor(idb).read()).toBe(KEY);
    expect(local.getItem(LEGACY_KEY_ENTRY)).toBeNull();
    expect(local.getItem(USER_KEY_ENTRY)!.startsWith('enc:v1:')).toBe(true);

    local.clear();
    local.setItem(USER_KEY_ENTRY, KEY);
    expect(await vaultFor(idb).read()).toBe(KEY);
    expect(local.getItem(USER_KEY_ENTRY)).not.toContain(KEY);
  });

  it('Remove clears every copy and survives a restart', async () => {
    await vaultFor(idb).write(KEY);
    local.setItem(LEGACY_KEY_ENTRY, 'sk-ant-old');
    await vaultFor(idb).write('   ');
    expect(local.getItem(USER_KEY_ENTRY)).toBeNull();
    expect(local.getItem(LEGACY_KEY_ENTRY)).toBeNull();
    expect(await vaultFor(idb).read()).toBeNull();
  });

  it('ciphertext from another device (another wrapping key) is dropped, not shown', async () => {
    await vaultFor(idb).write(KEY);
    expect(await vaultFor(new IDBFactory()).read()).toBeNull();
    expect(local.getItem(USER_KEY_ENTRY)).toBeNull();
  });

  it('without a key store the key lives in memory only, never in clear at rest', async () => {
    const none: WrappingKeySource = { get: async () => null };
    const vault = new KeyVault({ storage, wrappingKey: none });
    local.setItem(LEGACY_KEY_ENTRY, KEY);
    expect(await vault.read()).toBe(KEY);
    expect(await vault.mode()).toBe('memory');
    expect(local.getItem(LEGACY_KEY_ENTRY)).toBeNull();
    expect(local.getItem(USER_KEY_ENTRY)).toBeNull();
    expect(await new KeyVault({ storage, wrappingKey: none }).read()).toBeNull();
  });
});
