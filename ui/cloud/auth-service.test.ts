import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStorageAccess, type StorageAccess } from '../data/storage';
import { MemoryStorage } from '../data/testing/memory-storage';
import { ApiClient } from './api-client';
import { AuthService, nameAttributes, type RefreshLocks } from './auth-service';
import { makeCloudConfig } from './config';
import { IdentityClient, IdentityError, secretHash } from './identity-client';
import { fakeIdentity, getUserAnswer, identityFailure, json, makeToken, tokenExpiringIn, type IdentityHandler } from './testing/fakeIdentity';

let local: MemoryStorage;
let storage: StorageAccess;
let events: EventTarget;
let unauthorized: number;

beforeEach(() => {
  local = new MemoryStorage();
  storage = createStorageAccess(() => local);
  events = new EventTarget();
  unauthorized = 0;
  events.addEventListener('auth:unauthorized', () => unauthorized++);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const config = (secret?: string) => makeCloudConfig({ apiBaseUrl: 'http://api.test', clientId: 'quorvel-local', clientSecret: secret });

function setup(handlers: Record<string, IdentityHandler>, options: { secret?: string; apiFetch?: typeof fetch; locks?: RefreshLocks | null; timeoutMs?: number } = {}) {
  const idp = fakeIdentity(handlers);
  const api = new ApiClient({ baseUrl: 'http://api.test', fetch: options.apiFetch ?? (async () => json(200, {})), storage, events });
  const identity = new IdentityClient({ endpoint: 'http://api.test/identity', fetch: idp.fetch, timeoutMs: options.timeoutMs });
  const auth = new AuthService({ config: config(options.secret), storage, api, identity, events, locks: options.locks ?? null });
  api.setRefreshHandler(() => auth.refreshSession());
  return { idp, api, auth };
}

const SESSION_KEY_NAMES = ['auth_token', 'cognito_access_token', 'cognito_id_token', 'cognito_refresh_token', 'cognito_username', 'refresh_token', 'user'];

function storeSession(access: string, id: string | null = tokenExpiringIn(3600, { 'cognito:username': 'user-1' }), refresh: string | null = 'refresh-1') {
  local.setItem('cognito_access_token', access);
  if (id) local.setItem('cognito_id_token', id);
  if (refresh) {
    local.setItem('cognito_refresh_token', refresh);
    local.setItem('refresh_token', refresh);
  }
  local.setItem('cognito_username', 'user-1');
  local.setItem('auth_token', id ?? access);
  local.setItem('user', JSON.stringify({ id: 'user-1', email: 'jane@example.com', username: 'jane@example.com', is_active: true, is_verified: true, is_superuser: false, created_at: 'x', updated_at: 'x' }));
}

const refreshed = () => json(200, { AuthenticationResult: { AccessToken: tokenExpiringIn(3600, { v: 'new' }), IdToken: tokenExpiringIn(3600, { v: 'new-id' }) } });
const never = () => new Promise<Response>(() => {});

describe('identity requests', () => {
  it.each([
    ['UsernameExistsException', 'exists', 'An account with this username already exists.'],
    ['InvalidParameterException', 'bad', 'Please check your input and try again.'],
    ['InvalidPasswordException', 'weak', 'Password does not meet the requirements. Use at least 8 characters with uppercase, lowercase, numbers, and symbols.'],
    ['CodeMismatchException', 'wrong', 'Invalid verification code. Please check and try again.'],
    ['ExpiredCodeException', 'old', 'Verification code has expired. Please request a new one.'],
    ['NotAuthorizedException', 'Incorrect username or password.', 'Incorrect email or password.'],
    ['UserNotFoundException', 'none', 'No account found with this email.'],
    ['UserNotConfirmedException', 'unconfirmed', 'Please verify your email before logging in.'],
    ['TooManyRequestsException', 'slow down', 'Too many attempts. Please wait a moment and try again.'],
    ['LimitExceededException', 'limit', 'Too many attempts. Please wait a moment and try again.'],
    ['com.amazonaws.cognito#CodeMismatchException', 'prefixed', 'Invalid verification code. Please check and try again.'],
    ['SomethingNewException', 'The provider said so', 'The provider said so'],
    ['SomethingNewException', undefined, 'Authentication request failed. Please try again.'],
  ])('%s (%j) -> %j', async (type, providerMessage, text) => {
    const { auth } = setup({ InitiateAuth: () => identityFailure(type, providerMessage) });
    const error = (await auth.login({ email: 'jane@example.com', password: 'pw' }).catch((e: unknown) => e)) as IdentityError;
    const bare = type.slice(type.lastIndexOf('#') + 1);
    expect(error).toBeInstanceOf(IdentityError);
    expect({ message: error.message, code: error.code, name: error.name, cognitoMessage: error.cognitoMessage, transport: error.isTransport }).toEqual({
      message: text,
      code: bare,
      name: bare,
      cognitoMessage: providerMessage,
      transport: false,
    });
    expect(console.warn).toHaveBeenCalledWith(`[Cognito InitiateAuth] ${bare}: ${providerMessage ?? ''}`);
  });

  it('takes "Message" when "message" is absent', async () => {
    const { auth } = setup({ ForgotPassword: () => json(400, { __type: 'OddException', Message: 'Capital M' }) });
    await expect(auth.forgotPassword('a@b.c')).rejects.toMatchObject({ message: 'Capital M', cognitoMessage: 'Capital M' });
  });

  it.each([
    ['a body that is not JSON', () => new Response('<html>gateway</html>', { status: 502 }), 'Received an invalid response from the authentication service.', false],
    ['a lost network', () => Promise.reject(new TypeError('Failed to fetch')), 'Unable to connect to the authentication service. Please check your internet connection.', true],
    ['no answer within the time limit', never, 'Request timed out. Please check your connection and try again.', true],
  ])('%s', async (_name, answer, text, transport) => {
    const { auth } = setup({ InitiateAuth: answer }, { timeoutMs: 50 });
    const error = (await auth.login({ email: 'a@b.c', password: 'pw' }).catch((e: unknown) => e)) as IdentityError;
    expect(error).toBeInstanceOf(IdentityError);
    expect([error.message, error.isTransport]).toEqual([text, transport]);
  });

  it('posts the action as X-Amz-Target with the JSON 1.1 content type', async () => {
    const seen: { url: string; headers: Headers }[] = [];
    const identity = new IdentityClient({
      endpoint: 'http://api.test/identity',
      fetch: (async (url: string, init: RequestInit) => {
        seen.push({ url, headers: new Headers(init.headers) });
        return json(200, {});
      }) as typeof fetch,
    });
    await identity.call('GetUser', { AccessToken: 'a' });
    expect(seen[0].url).toBe('http://api.test/identity');
    expect(seen[0].headers.get('X-Amz-Target')).toBe('AWSCognitoIdentityProviderService.GetUser');
    expect(seen[0].headers.get('Content-Type')).toBe('application/x-amz-json-1.1');
  });
});

describe('secret hash', () => {
  it('is Base64 of HMAC-SHA-256 over user name + client id', async () => {
    // Computed independently: printf 'jane@example.comquorvel-local' | openssl dgst -sha256 -hmac 's3cr3t-client' -binary | base64
    expect(await secretHash('jane@example.com', 'quorvel-local', 's3cr3t-client')).toBe('ypBdQE6wWsXnv9ULpNVAvuV2HPZTKFrQmwCMcNZQvQM=');
  });

  it('is sent only when a client secret is configured', async () => {
    for (const secret of [undefined, 's3cr3t-client']) {
      const { auth, idp } = setup({ SignUp: () => json(200, { UserConfirmed: false, UserSub: 'sub-1' }), ForgotPassword: () => json(200, {}) }, { secret });
      await auth.signup({ email: 'jane@example.com', password: 'Passw0rd!' });
      await auth.forgotPassword('jane@example.com');
      const hashes = idp.calls.map((c) => c.body.SecretHash);
      expect(hashes).toEqual(secret ? ['ypBdQE6wWsXnv9ULpNVAvuV2HPZTKFrQmwCMcNZQvQM=', 'ypBdQE6wWsXnv9ULpNVAvuV2HPZTKFrQmwCMcNZQvQM='] : [undefined, undefined]);
    }
  });
});

describe('sign-up', () => {
  it.each([
    ['Ada Lovelace King', [{ Name: 'name', Value: 'Ada Lovelace King' }, { Name: 'given_name', Value: 'Ada' }, { Name: 'family_name', Value: 'Lovelace King' }]],
    ['  Plato  ', [{ Name: 'name', Value: 'Plato' }, { Name: 'given_name', Value: 'Plato' }]],
    ['   ', []],
    [undefined, []],
  ])('name %j becomes %j', (name, attributes) => {
    expect(nameAttributes(name)).toEqual(attributes);
  });

  it('keeps the provisional user of an unconfirmed sign-up, with no tokens', async () => {
    const { auth, idp } = setup({ SignUp: () => json(200, { UserConfirmed: false, UserSub: 'sub-9' }), ConfirmSignUp: () => json(200, {}) });
    const result = await auth.signup({ email: 'ada@example.com', password: 'Passw0rd!', full_name: 'Ada Lovelace King' });
    expect(result).toMatchObject({ access_token: '', refresh_token: '', user: { id: 'sub-9', email: 'ada@example.com', is_verified: false, full_name: 'Ada Lovelace King' } });
    expect(idp.calls[0].body.UserAttributes).toEqual([
      { Name: 'email', Value: 'ada@example.com' },
      { Name: 'name', Value: 'Ada Lovelace King' },
      { Name: 'given_name', Value: 'Ada' },
      { Name: 'family_name', Value: 'Lovelace King' },
    ]);
    expect(auth.isAuthenticated()).toBe(false);
    await auth.confirmSignup('other@example.com', '123456');
    expect(idp.calls[1].body).toMatchObject({ Username: 'ada@example.com', ConfirmationCode: '123456' });
  });

  it('signs in at once when the pool confirms the user, without keeping the password anywhere', async () => {
    const { auth, idp } = setup({
      SignUp: () => json(200, { UserConfirmed: true, UserSub: 'user-1' }),
      InitiateAuth: () => json(200, { AuthenticationResult: { AccessToken: tokenExpiringIn(3600), IdToken: tokenExpiringIn(3600, { 'cognito:username': 'user-1' }), RefreshToken: 'r1' } }),
      GetUser: () => getUserAnswer(),
    });
    const result = await auth.signup({ email: 'jane@example.com', password: 'Secret#123' });
    expect(result.user.id).toBe('user-1');
    expect(idp.calls.map((c) => c.action)).toEqual(['SignUp', 'InitiateAuth', 'GetUser']);
    expect(auth.isAuthenticated()).toBe(true);
    expect(JSON.stringify([...local.data])).not.toContain('Secret#123');
  });

  it('without a stored or given user name there is no pending sign-up', async () => {
    const { auth } = setup({});
    await expect(auth.confirmSignup('', '123456')).rejects.toThrow('No pending signup found. Please sign up again.');
  });
});

describe('sign-in', () => {
  it('completes the session: tokens under their keys, the ID token as bearer, the user from GetUser', async () => {
    const id = tokenExpiringIn(3600, { 'cognito:username': 'user-1', sub: 'user-1' });
    const access = tokenExpiringIn(3600);
    const { auth, api } = setup({
      InitiateAuth: () => json(200, { AuthenticationResult: { AccessToken: access, IdToken: id, RefreshToken: 'r1' } }),
      GetUser: () => getUserAnswer({ name: 'Jane Roe', preferred_username: 'jroe' }),
    });
    const result = await auth.login({ email: 'jane@example.com', password: 'pw' });
    expect(result).toMatchObject({ access_token: access, refresh_token: 'r1', token_type: 'Bearer', user: { id: 'user-1', username: 'jroe', full_name: 'Jane Roe', is_verified: true, is_superuser: false, is_active: true } });
    expect([local.getItem('cognito_access_token'), local.getItem('cognito_id_token'), local.getItem('auth_token'), local.getItem('cognito_refresh_token'), local.getItem('refresh_token'), local.getItem('cognito_username')]).toEqual([
      access,
      id,
      id,
      'r1',
      'r1',
      'user-1',
    ]);
    expect(api.getToken()).toBe(id);
  });

  it.each([
    [{ 'cognito:username': 'cu' }, 'cu'],
    [{ sub: 'the-sub' }, 'the-sub'],
    [{}, 'jane@example.com'],
  ])('takes the user name from the ID token %j -> %s', async (claims, userName) => {
    const { auth } = setup({
      InitiateAuth: () => json(200, { AuthenticationResult: { AccessToken: tokenExpiringIn(3600), IdToken: makeToken(claims), RefreshToken: 'r1' } }),
      GetUser: () => getUserAnswer(),
    });
    await auth.login({ email: 'jane@example.com', password: 'pw' });
    expect(local.getItem('cognito_username')).toBe(userName);
  });

  it('a two-factor challenge returns the session; a wrong code keeps it usable, the right one signs in', async () => {
    const { auth, idp } = setup({
      InitiateAuth: () => json(200, { ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: 'mfa-session', ChallengeParameters: { USER_ID_FOR_SRP: 'user-1' } }),
      RespondToAuthChallenge: (body) =>
        (body.ChallengeResponses as Record<string, string>).SOFTWARE_TOKEN_MFA_CODE === '654321'
          ? json(200, { AuthenticationResult: { AccessToken: tokenExpiringIn(3600), IdToken: tokenExpiringIn(3600), RefreshToken: 'r1' } })
          : identityFailure('CodeMismatchException', 'Invalid code received for user'),
      GetUser: () => getUserAnswer(),
    });
    const challenge = await auth.login({ email: 'jane@example.com', password: 'pw' });
    expect(challenge).toEqual({ mfaRequired: true, session: 'mfa-session', username: 'user-1' });
    expect(auth.isAuthenticated()).toBe(false);
    await expect(auth.respondToMfaChallenge('mfa-session', '111111', 'user-1')).rejects.toMatchObject({ code: 'CodeMismatchException' });
    await auth.respondToMfaChallenge('mfa-session', '654321', 'user-1');
    expect(auth.isAuthenticated()).toBe(true);
    expect(idp.calls.at(-2)?.body).toMatchObject({ ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: 'mfa-session', ChallengeResponses: { USERNAME: 'user-1', SOFTWARE_TOKEN_MFA_CODE: '654321' } });
    expect(JSON.stringify([...local.data])).not.toContain('mfa-session');
  });

  it('a GetUser failure after the tokens leaves no half session', async () => {
    const { auth } = setup({
      InitiateAuth: () => json(200, { AuthenticationResult: { AccessToken: tokenExpiringIn(3600), IdToken: tokenExpiringIn(3600), RefreshToken: 'r1' } }),
      GetUser: () => identityFailure('InternalErrorException', 'boom', 500),
    });
    await expect(auth.login({ email: 'a@b.c', password: 'pw' })).rejects.toThrow('boom');
    expect(SESSION_KEY_NAMES.filter((k) => local.getItem(k) !== null)).toEqual([]);
  });
});

describe('loading the user (refresh table)', () => {
  it.each([
    // name, stored access token, identity answer to the refresh, expected outcome
    ['fresh token: stored user, no refresh', tokenExpiringIn(3600), refreshed, 'stored'],
    ['expired token: refreshed first', tokenExpiringIn(-10), refreshed, 'refreshed'],
    ['undecodable token: refreshed first', 'not-a-token', refreshed, 'refreshed'],
    ['expiring within 60 s: refreshed first', tokenExpiringIn(30), refreshed, 'refreshed'],
    ['refresh refused: signed out', tokenExpiringIn(-10), () => identityFailure('NotAuthorizedException', 'Refresh Token has been revoked'), 'signed out'],
    ['refresh timed out: stored user kept', tokenExpiringIn(-10), never, 'kept'],
    ['offline: stored user kept', tokenExpiringIn(-10), () => Promise.reject(new TypeError('Failed to fetch')), 'kept'],
    ['provider error 500 on refresh: session kept, error passed on', tokenExpiringIn(-10), () => identityFailure('InternalErrorException', 'down', 500), 'error'],
  ] as const)('%s', async (_name, access, refreshAnswer, outcome) => {
    storeSession(access);
    const { auth, idp } = setup({ InitiateAuth: refreshAnswer, GetUser: () => getUserAnswer({ name: 'From GetUser' }) }, { timeoutMs: 50 });
    const result = await auth.getCurrentUser().then(
      (user) => ({ user }),
      (error: unknown) => ({ error }),
    );
    const refreshes = idp.refreshCalls().length;
    if (outcome === 'stored') {
      expect([refreshes, 'user' in result && result.user.full_name]).toEqual([0, undefined]);
    } else if (outcome === 'refreshed') {
      expect([refreshes, 'user' in result && result.user.full_name]).toEqual([1, 'From GetUser']);
      expect(local.getItem('auth_token')).toBe(local.getItem('cognito_id_token'));
      expect(local.getItem('cognito_access_token')).not.toBe(access);
    } else if (outcome === 'signed out') {
      expect('error' in result).toBe(true);
      expect(SESSION_KEY_NAMES.filter((k) => local.getItem(k) !== null)).toEqual([]);
      expect(unauthorized).toBe(1);
    } else if (outcome === 'kept') {
      expect('user' in result && result.user.id).toBe('user-1');
      expect(SESSION_KEY_NAMES.filter((k) => local.getItem(k) === null)).toEqual([]);
      expect(unauthorized).toBe(0);
    } else {
      expect('error' in result && (result.error as Error).message).toBe('down');
      expect(SESSION_KEY_NAMES.filter((k) => local.getItem(k) === null)).toEqual([]);
      expect(unauthorized).toBe(0);
    }
  });

  it('without a refresh token an expired session is signed out', async () => {
    storeSession(tokenExpiringIn(-10), undefined, null);
    const { auth, idp } = setup({ InitiateAuth: refreshed });
    await expect(auth.getCurrentUser()).rejects.toThrow('No refresh token available');
    expect(idp.calls).toEqual([]);
    expect(auth.isAuthenticated()).toBe(false);
    expect(unauthorized).toBe(1);
  });

  it('without an access token there is no user', async () => {
    const { auth } = setup({});
    await expect(auth.getCurrentUser()).rejects.toThrow('No authenticated user');
  });
});

describe('one refresh for everyone', () => {
  // An API where the bearer stored before the refresh is refused with 401.
  function apiRefusing(stale: () => string | null, answer: (path: string) => Response = () => json(200, { ok: true })) {
    const seen: { path: string; bearer: string | null }[] = [];
    const fetchImpl = (async (url: string, init: RequestInit = {}) => {
      const bearer = new Headers(init.headers).get('Authorization')?.replace('Bearer ', '') ?? null;
      const path = new URL(url).pathname;
      seen.push({ path, bearer });
      return bearer === stale() ? json(401, { detail: 'Token expired' }) : answer(path);
    }) as typeof fetch;
    return { seen, fetchImpl };
  }

  it('two concurrent 401s: one refresh, both repeat with the new token', async () => {
    storeSession(tokenExpiringIn(3600));
    const old = local.getItem('auth_token');
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const apiSide = apiRefusing(() => old);
    const { api, idp } = setup({ InitiateAuth: async () => (await gate, refreshed()) }, { apiFetch: apiSide.fetchImpl });
    const both = Promise.all([api.get('/api/v1/one'), api.get('/api/v1/two')]);
    await vi.waitFor(() => expect(idp.refreshCalls()).toHaveLength(1));
    release();
    expect(await both).toEqual([{ ok: true }, { ok: true }]);
    expect(idp.refreshCalls()).toHaveLength(1);
    expect(apiSide.seen.map((s) => s.bearer === old)).toEqual([true, true, false, false]);
  });

  it('a 401 that arrives after a finished refresh repeats at once without a second refresh', async () => {
    storeSession(tokenExpiringIn(3600));
    const old = local.getItem('auth_token');
    let releaseLate!: () => void;
    const late = new Promise<void>((r) => (releaseLate = r));
    let calls = 0;
    const fetchImpl = (async (url: string, init: RequestInit = {}) => {
      const bearer = new Headers(init.headers).get('Authorization')?.replace('Bearer ', '');
      calls++;
      if (bearer !== old) return json(200, { path: new URL(url).pathname });
      // The slow request's 401 is held back until the other one's refresh is done.
      if (new URL(url).pathname === '/api/v1/slow') await late;
      return json(401, { detail: 'Token expired' });
    }) as typeof fetch;
    const { api, idp } = setup({ InitiateAuth: refreshed }, { apiFetch: fetchImpl });
    const slow = api.get('/api/v1/slow');
    expect(await api.get('/api/v1/fast')).toEqual({ path: '/api/v1/fast' });
    releaseLate();
    expect(await slow).toEqual({ path: '/api/v1/slow' });
    expect(idp.refreshCalls()).toHaveLength(1);
    expect(calls).toBe(4);
  });

  it('a sign-out during the refresh stays a sign-out', async () => {
    storeSession(tokenExpiringIn(3600));
    const old = local.getItem('auth_token');
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const apiSide = apiRefusing(() => old);
    const { api, auth, idp } = setup({ InitiateAuth: async () => (await gate, refreshed()), GlobalSignOut: () => json(200, {}) }, { apiFetch: apiSide.fetchImpl });
    const call = api.get('/api/v1/docs').catch((e: unknown) => e);
    await vi.waitFor(() => expect(idp.refreshCalls()).toHaveLength(1));
    auth.clearSession();
    release();
    expect(await call).toMatchObject({ status: 401 });
    expect(SESSION_KEY_NAMES.filter((k) => local.getItem(k) !== null)).toEqual([]);
    expect(apiSide.seen).toHaveLength(1);
  });

  it.each([
    ['500', () => json(500, { detail: 'server fault' }), { status: 500, message: 'server fault' }],
    ['404', () => json(404, { detail: 'Not found' }), { status: 404, message: 'Not found' }],
  ])('a repeated request answered %s fails alone: still signed in', async (_name, answer, error) => {
    storeSession(tokenExpiringIn(3600));
    const old = local.getItem('auth_token');
    const apiSide = apiRefusing(() => old, answer);
    const { api, auth } = setup({ InitiateAuth: refreshed }, { apiFetch: apiSide.fetchImpl });
    await expect(api.get('/api/v1/docs')).rejects.toMatchObject(error);
    expect(auth.isAuthenticated()).toBe(true);
    expect(api.getToken()).toBe(local.getItem('cognito_id_token'));
    expect(unauthorized).toBe(0);
  });

  it('a repeated request that cannot reach the service fails alone: still signed in', async () => {
    storeSession(tokenExpiringIn(3600));
    const old = local.getItem('auth_token');
    const fetchImpl = (async (_url: string, init: RequestInit = {}) => {
      if (new Headers(init.headers).get('Authorization') === `Bearer ${old}`) return json(401, { detail: 'Token expired' });
      throw new TypeError('Failed to fetch');
    }) as typeof fetch;
    const { api, auth } = setup({ InitiateAuth: refreshed }, { apiFetch: fetchImpl });
    await expect(api.get('/api/v1/docs')).rejects.toThrow('Failed to fetch');
    expect(auth.isAuthenticated()).toBe(true);
    expect(unauthorized).toBe(0);
  });

  it('a refresh that times out fails the request with the network text and keeps the session', async () => {
    storeSession(tokenExpiringIn(3600));
    const old = local.getItem('auth_token');
    const apiSide = apiRefusing(() => old);
    const { api, auth } = setup({ InitiateAuth: never }, { apiFetch: apiSide.fetchImpl, timeoutMs: 50 });
    await expect(api.get('/api/v1/docs')).rejects.toThrow('Request timed out. Please check your connection and try again.');
    expect(auth.isAuthenticated()).toBe(true);
    expect(local.getItem('auth_token')).toBe(old);
    expect(unauthorized).toBe(0);
  });

  it('a refused refresh ends the session once: keys cleared, one "auth:unauthorized"', async () => {
    storeSession(tokenExpiringIn(3600));
    const old = local.getItem('auth_token');
    const apiSide = apiRefusing(() => old);
    const { api } = setup({ InitiateAuth: () => identityFailure('NotAuthorizedException', 'Refresh Token has been revoked') }, { apiFetch: apiSide.fetchImpl });
    await expect(api.get('/api/v1/docs')).rejects.toMatchObject({ status: 401 });
    expect(SESSION_KEY_NAMES.filter((k) => local.getItem(k) !== null)).toEqual([]);
    expect(unauthorized).toBe(1);
  });

  it('a repeated 401 after a good refresh signs out', async () => {
    storeSession(tokenExpiringIn(3600));
    const { api } = setup({ InitiateAuth: refreshed }, { apiFetch: async () => json(401, { detail: 'revoked' }) });
    await expect(api.get('/api/v1/docs')).rejects.toMatchObject({ status: 401, message: 'revoked' });
    expect(api.getToken()).toBeNull();
    expect(unauthorized).toBe(1);
  });

  it.each(['/api/v1/auth/refresh', '/api/v1/auth/login', '/api/v1/auth/register'])('401 on %s is not refreshed', async (path) => {
    storeSession(tokenExpiringIn(3600));
    const { api, idp } = setup({ InitiateAuth: refreshed }, { apiFetch: async () => json(401, { detail: 'no' }) });
    await expect(api.post(path, {})).rejects.toMatchObject({ status: 401 });
    expect(idp.refreshCalls()).toHaveLength(0);
    expect(unauthorized).toBe(0);
  });

  it('two pages sharing storage and a lock refresh once: the second takes the first one\'s tokens', async () => {
    storeSession(tokenExpiringIn(-10));
    let chain = Promise.resolve<unknown>(undefined);
    const locks: RefreshLocks = {
      request<T>(_name: string, callback: () => Promise<T>) {
        const result = chain.then(callback);
        chain = result.catch(() => undefined);
        return result;
      },
    };
    const first = setup({ InitiateAuth: refreshed }, { locks });
    const second = setup({ InitiateAuth: refreshed }, { locks });
    const [a, b] = await Promise.all([first.auth.refreshSession(), second.auth.refreshSession()]);
    expect(a).toBe(b);
    expect(first.idp.refreshCalls().length + second.idp.refreshCalls().length).toBe(1);
  });
});

describe('sign-out and account changes', () => {
  it('logout asks for a global sign-out and clears the session even when that fails', async () => {
    for (const answer of [() => json(200, {}), () => Promise.reject(new TypeError('offline'))]) {
      storeSession(tokenExpiringIn(3600));
      const { auth, idp } = setup({ GlobalSignOut: answer });
      await auth.logout();
      expect(idp.calls.map((c) => c.action)).toEqual(['GlobalSignOut']);
      expect(SESSION_KEY_NAMES.filter((k) => local.getItem(k) !== null)).toEqual([]);
    }
  });

  it('updateProfile stores the new name; changePassword sends both passwords with the access token', async () => {
    storeSession(tokenExpiringIn(3600));
    const { auth, idp } = setup({ UpdateUserAttributes: () => json(200, {}), ChangePassword: () => json(200, {}) });
    const user = await auth.updateProfile({ name: 'New Name' });
    expect(user?.full_name).toBe('New Name');
    expect(auth.getStoredUser()?.full_name).toBe('New Name');
    await auth.changePassword('Old#1234', 'New#12345');
    expect(idp.calls.map((c) => [c.action, c.body.AccessToken === local.getItem('cognito_access_token')])).toEqual([
      ['UpdateUserAttributes', true],
      ['ChangePassword', true],
    ]);
    expect(idp.calls[1].body).toMatchObject({ PreviousPassword: 'Old#1234', ProposedPassword: 'New#12345' });
  });
});

describe('a bearer known to expire', () => {
  it('renews before the calls leave: one refresh, no refused round trips', async () => {
    storeSession(tokenExpiringIn(3600), tokenExpiringIn(-5, { 'cognito:username': 'user-1' }));
    const old = local.getItem('auth_token');
    const seen: (string | null)[] = [];
    const fetchImpl = (async (_url: string, init: RequestInit = {}) => {
      const bearer = new Headers(init.headers).get('Authorization')?.replace('Bearer ', '') ?? null;
      seen.push(bearer);
      return bearer === old ? json(401, { detail: 'Token expired' }) : json(200, { ok: true });
    }) as typeof fetch;
    const { api, idp } = setup({ InitiateAuth: refreshed }, { apiFetch: fetchImpl });
    expect(await Promise.all([api.get('/api/v1/a'), api.get('/api/v1/b'), api.get('/api/v1/c')])).toEqual([{ ok: true }, { ok: true }, { ok: true }]);
    expect(idp.refreshCalls()).toHaveLength(1);
    expect(seen).toHaveLength(3);
    expect(seen.includes(old)).toBe(false);
  });

  it('a renewal that cannot reach the provider fails the call with the network text and keeps the session', async () => {
    storeSession(tokenExpiringIn(3600), tokenExpiringIn(-5, { 'cognito:username': 'user-1' }));
    const apiCalls: string[] = [];
    const { api, auth } = setup({ InitiateAuth: () => Promise.reject(new TypeError('Failed to fetch')) }, { apiFetch: async (url) => (apiCalls.push(String(url)), json(200, {})) });
    await expect(api.get('/api/v1/a')).rejects.toThrow('Unable to connect to the authentication service. Please check your internet connection.');
    expect(apiCalls).toEqual([]);
    expect(auth.isAuthenticated()).toBe(true);
    expect(unauthorized).toBe(0);
  });

  it('a refused renewal signs out before anything is sent', async () => {
    storeSession(tokenExpiringIn(3600), tokenExpiringIn(-5, { 'cognito:username': 'user-1' }));
    const apiCalls: string[] = [];
    const { api, auth } = setup({ InitiateAuth: () => identityFailure('NotAuthorizedException', 'Refresh Token has been revoked') }, { apiFetch: async (url) => (apiCalls.push(String(url)), json(200, {})) });
    await expect(api.get('/api/v1/a')).rejects.toThrow();
    expect(apiCalls).toEqual([]);
    expect(auth.isAuthenticated()).toBe(false);
    expect(unauthorized).toBe(1);
  });
});
