import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStorageAccess, type StorageAccess } from '../data/storage';
import { ApiClient, ApiError, SessionEndedError, errorMessage } from './api-client';
import { MemoryStorage } from '../data/testing/memory-storage';

interface Seen {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

let local: MemoryStorage;
let storage: StorageAccess;
let events: EventTarget;
let seen: Seen[];

beforeEach(() => {
  local = new MemoryStorage();
  storage = createStorageAccess(() => local);
  events = new EventTarget();
  seen = [];
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const reply = (status: number, body?: unknown, statusText = '') =>
  new Response(body === undefined ? null : typeof body === 'string' ? body : JSON.stringify(body), { status, statusText });

// A fetch that records each request and answers with `answer`.
function fetchWith(answer: (request: Seen) => Response | Promise<Response>): typeof fetch {
  return (async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const request: Seen = {
      url: String(input),
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === 'string' ? JSON.parse(init.body) : init.body,
    };
    seen.push(request);
    return answer(request);
  }) as typeof fetch;
}

function client(answer: (request: Seen) => Response | Promise<Response>, extra: Partial<ConstructorParameters<typeof ApiClient>[0]> = {}) {
  return new ApiClient({ baseUrl: 'http://api.test', fetch: fetchWith(answer), storage, events, ...extra });
}

describe('requests', () => {
  it('sends JSON with the platform and bearer headers to base address + path', async () => {
    const api = client(() => reply(200, { ok: true }));
    api.setToken('tok');
    expect(await api.post('/api/v1/x', { a: 1 }, { headers: { 'X-Extra': '1' } })).toEqual({ ok: true });
    expect(seen[0]).toEqual({
      url: 'http://api.test/api/v1/x',
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Client-Platform': 'web', Authorization: 'Bearer tok', 'X-Extra': '1' },
      body: { a: 1 },
    });
    expect(local.getItem('auth_token')).toBe('tok');
    api.clearToken();
    await api.get('/api/v1/y');
    expect(seen[1].headers).toEqual({ 'Content-Type': 'application/json', 'X-Client-Platform': 'web' });
    expect(seen[1].body).toBeUndefined();
  });

  it('inside the desktop host adds the stored device id', async () => {
    const api = client(() => reply(200, {}), { isDesktopHost: () => true });
    await api.get('/api/v1/a');
    await api.get('/api/v1/b');
    const device = local.getItem('quorvel_device_id');
    expect(device).toMatch(/^[0-9a-f-]{36}$/);
    expect(seen[0].headers).toMatchObject({ 'X-Client-Platform': 'desktop', 'X-Device-Id': device });
    expect(seen[1].headers['X-Device-Id']).toBe(device);
  });

  it('tells the platform by the desktop host\'s bridge object when no probe is given', async () => {
    const api = client(() => reply(200, {}));
    await api.get('/api/v1/a');
    vi.stubGlobal('window', { __QUORVEL_IPC__: {} });
    try {
      await api.get('/api/v1/b');
    } finally {
      vi.unstubAllGlobals();
    }
    expect(seen.map((s) => s.headers['X-Client-Platform'])).toEqual(['web', 'desktop']);
    expect(seen[1].headers['X-Device-Id']).toBe(local.getItem('quorvel_device_id'));
  });

  it('answers 204 with an empty object and defaults to the local service address', async () => {
    expect(await client(() => reply(204)).delete('/api/v1/z')).toEqual({});
    expect(new ApiClient({ storage }).getBaseUrl()).toBe('http://localhost:7001');
  });

  it('uploads multipart data without the JSON content type', async () => {
    const api = client(() => reply(200, { id: 'f' }));
    await api.uploadFile('/api/v1/upload', new Blob(['hello']), { kind: 'image' });
    expect(seen[0].headers['Content-Type']).toBeUndefined();
    const form = seen[0].body as FormData;
    expect(form).toBeInstanceOf(FormData);
    expect(form.get('kind')).toBe('image');
    expect(await (form.get('file') as Blob).text()).toBe('hello');
  });
});

describe('errors', () => {
  it.each([
    [422, { detail: [{ loc: ['body', 'email'], msg: 'value is not a valid email address' }, { loc: ['body', 'password'], msg: 'too short' }] }, '', 'email: value is not a valid email address, password: too short'],
    [422, { detail: [{ msg: 'bad' }, { loc: ['body', 'x'] }] }, '', 'field: bad, x: Validation error'],
    [400, { detail: 'Workspace already exists' }, 'Bad Request', 'Workspace already exists'],
    [409, { message: 'Version conflict' }, 'Conflict', 'Version conflict'],
    [500, {}, 'Internal Server Error', 'Internal Server Error'],
    [500, {}, '', 'Request failed'],
    [502, '<html>Bad gateway</html>', 'Bad Gateway', 'Bad Gateway'],
    [502, '<html>Bad gateway</html>', '', 'Request failed with status 502'],
    [503, '', '', 'Request failed with status 503'],
  ])('%i %j (%j) -> %j', async (status, body, statusText, message) => {
    const api = client(() => reply(status, body, statusText));
    const error = await api.get('/api/v1/thing').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ message, status });
    expect((error as ApiError).details).toEqual(typeof body === 'string' ? body : body);
  });

  it('errorMessage joins 422 entries only for 422', () => {
    expect(errorMessage(400, 'Bad', { detail: [{ msg: 'x' }] }, true)).toBe('Bad');
  });
});

describe('expired tokens', () => {
  it('two concurrent 401s share one refresh, then both requests are repeated with the new token', async () => {
    let refreshes = 0;
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const api = client((req) => (req.headers.Authorization === 'Bearer new' ? reply(200, { path: new URL(req.url).pathname }) : reply(401, { detail: 'expired' })), {
      refreshToken: async () => {
        refreshes++;
        await gate;
        api.setToken('new');
      },
    });
    api.setToken('old');
    const both = Promise.all([api.get('/api/v1/one'), api.get('/api/v1/two')]);
    await vi.waitFor(() => expect(seen).toHaveLength(2), { timeout: 10_000 });
    release();
    expect(await both).toEqual([{ path: '/api/v1/one' }, { path: '/api/v1/two' }]);
    expect(refreshes).toBe(1);
    expect(seen.map((s) => s.headers.Authorization)).toEqual(['Bearer old', 'Bearer old', 'Bearer new', 'Bearer new']);
  });

  it('a 401 from the refresh path is not answered by another refresh', async () => {
    const refresh = vi.fn();
    const unauthorized = vi.fn();
    events.addEventListener('auth:unauthorized', unauthorized);
    const api = client(() => reply(401, { detail: 'bad refresh token' }), { refreshToken: refresh });
    api.setToken('tok');
    await expect(api.post('/api/v1/auth/refresh', {})).rejects.toMatchObject({ status: 401, message: 'bad refresh token' });
    await expect(api.post('/api/v1/auth/login?x=1', {})).rejects.toMatchObject({ status: 401 });
    expect(refresh).not.toHaveBeenCalled();
    expect(seen).toHaveLength(2);
    expect(unauthorized).not.toHaveBeenCalled();
  });

  it('a refused refresh clears the token, dispatches "auth:unauthorized" and passes the 401 on', async () => {
    const unauthorized = vi.fn();
    events.addEventListener('auth:unauthorized', unauthorized);
    const api = client(() => reply(401, { detail: 'expired' }), {
      refreshToken: () => Promise.reject(new SessionEndedError('No refresh token available')),
    });
    api.setToken('tok');
    await expect(api.get('/api/v1/me')).rejects.toMatchObject({ status: 401, message: 'expired' });
    expect(api.getToken()).toBeNull();
    expect(unauthorized).toHaveBeenCalledTimes(1);
    expect(seen).toHaveLength(1);
  });

  it('a refusal the account session already announced is not announced twice', async () => {
    const unauthorized = vi.fn();
    events.addEventListener('auth:unauthorized', unauthorized);
    const api = client(() => reply(401, { detail: 'expired' }), {
      refreshToken: () => Promise.reject(new SessionEndedError('refused', true)),
    });
    api.setToken('tok');
    await expect(api.get('/api/v1/me')).rejects.toMatchObject({ status: 401 });
    expect(unauthorized).not.toHaveBeenCalled();
  });

  it('a refresh that fails without a refusal (network, timeout) keeps the token and passes its error on', async () => {
    const unauthorized = vi.fn();
    events.addEventListener('auth:unauthorized', unauthorized);
    const api = client(() => reply(401, { detail: 'expired' }), {
      refreshToken: () => Promise.reject(new Error('Unable to connect to the authentication service. Please check your internet connection.')),
    });
    api.setToken('tok');
    await expect(api.get('/api/v1/me')).rejects.toThrow('Unable to connect to the authentication service.');
    expect(api.getToken()).toBe('tok');
    expect(unauthorized).not.toHaveBeenCalled();
    expect(seen).toHaveLength(1);
  });

  it('a 401 without any token is passed on without a refresh', async () => {
    const refresh = vi.fn();
    const api = client(() => reply(401, { detail: 'Sign in first' }), { refreshToken: refresh });
    await expect(api.get('/api/v1/me')).rejects.toMatchObject({ status: 401, message: 'Sign in first' });
    expect(refresh).not.toHaveBeenCalled();
  });

  it('repeats only once: a second 401 gives up', async () => {
    const refresh = vi.fn(async () => api.setToken('new'));
    const unauthorized = vi.fn();
    events.addEventListener('auth:unauthorized', unauthorized);
    const api = client(() => reply(401, { detail: 'still no' }), { refreshToken: refresh });
    api.setToken('old');
    await expect(api.get('/api/v1/me')).rejects.toMatchObject({ status: 401, message: 'still no' });
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(seen).toHaveLength(2);
    expect(unauthorized).toHaveBeenCalledTimes(1);
    expect(api.getToken()).toBeNull();
  });

  it('without a refresh function a 401 signs the client out', async () => {
    const api = client(() => reply(401, { detail: 'expired' }));
    api.setToken('tok');
    await expect(api.get('/api/v1/me')).rejects.toThrow();
    expect(api.getToken()).toBeNull();
  });
});
