// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { act, cleanup, render, waitFor } from '@testing-library/react';
import { ApiClient } from '../../cloud/api-client';
import { AuthService } from '../../cloud/auth-service';
import { IdentityClient } from '../../cloud/identity-client';
import { fakeIdentity, getUserAnswer, json, tokenExpiringIn, type IdentityHandler } from '../../cloud/testing/fakeIdentity';
import { createStorageAccess } from '../../data/storage';
import { MemoryStorage } from '../../data/testing/memory-storage';
import { AuthProvider, useAuth, type AuthContextValue } from './AuthProvider';

let local: MemoryStorage;
let events: EventTarget;
let auth: AuthContextValue;

function Probe() {
  auth = useAuth();
  return null;
}

function mount(handlers: Record<string, IdentityHandler>) {
  const storage = createStorageAccess(() => local);
  const idp = fakeIdentity(handlers);
  const api = new ApiClient({ baseUrl: 'http://api.test', storage, events, fetch: async () => json(200, {}) });
  const service = new AuthService({ storage, api, events, locks: null, identity: new IdentityClient({ endpoint: 'http://id.test', fetch: idp.fetch, timeoutMs: 50 }) });
  render(
    <AuthProvider service={service} events={events}>
      <Probe />
    </AuthProvider>,
  );
  return idp;
}

function storeSession(access: string) {
  local.setItem('cognito_access_token', access);
  local.setItem('cognito_id_token', access);
  local.setItem('auth_token', access);
  local.setItem('cognito_refresh_token', 'r1');
  local.setItem('refresh_token', 'r1');
  local.setItem('cognito_username', 'user-1');
  local.setItem('user', JSON.stringify({ id: 'user-1', email: 'jane@example.com', username: 'jane@example.com', is_active: true, is_verified: true, is_superuser: false, created_at: 'x', updated_at: 'x' }));
}

beforeEach(() => {
  local = new MemoryStorage();
  events = new EventTarget();
  sessionStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

it('"auth:unauthorized" runs the local sign-out once: "auth:logout" first, then every session key and the shared-link visit go', async () => {
  storeSession(tokenExpiringIn(3600));
  sessionStorage.setItem('share_token', 's');
  sessionStorage.setItem('document_id', 'd');
  const idp = mount({});
  expect(auth.isAuthenticated).toBe(true);
  const userAtLogout: (string | null)[] = [];
  events.addEventListener('auth:logout', () => userAtLogout.push(local.getItem('user')));
  act(() => {
    events.dispatchEvent(new CustomEvent('auth:unauthorized'));
    events.dispatchEvent(new CustomEvent('auth:unauthorized'));
  });
  expect(userAtLogout).toHaveLength(1);
  expect(userAtLogout[0]).toContain('user-1');
  expect([...local.data.keys()]).toEqual([]);
  expect([sessionStorage.getItem('share_token'), sessionStorage.getItem('document_id')]).toEqual([null, null]);
  expect(auth.user).toBeNull();
  expect(idp.calls.map((c) => c.action)).not.toContain('GlobalSignOut');
});

it('opened offline with an expired token: the stored user stays signed in', async () => {
  storeSession(tokenExpiringIn(-30));
  mount({ InitiateAuth: () => Promise.reject(new TypeError('Failed to fetch')) });
  await waitFor(() => expect(auth.isLoading).toBe(false));
  expect(auth.isAuthenticated).toBe(true);
  expect(auth.user?.id).toBe('user-1');
  expect(local.data.size).toBe(7);
});

it('opened with a refused refresh token: signed out', async () => {
  storeSession(tokenExpiringIn(-30));
  mount({ InitiateAuth: () => json(400, { __type: 'NotAuthorizedException', message: 'Refresh Token has been revoked' }) });
  await waitFor(() => expect(auth.isLoading).toBe(false));
  expect(auth.isAuthenticated).toBe(false);
  expect(local.data.size).toBe(0);
});

it('sign-in dispatches "auth:login" with the user; a two-factor challenge waits for the code', async () => {
  const logins: unknown[] = [];
  events.addEventListener('auth:login', (e) => logins.push((e as CustomEvent).detail.user.id));
  mount({
    InitiateAuth: () => json(200, { ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: 'sess', ChallengeParameters: { USER_ID_FOR_SRP: 'user-1' } }),
    RespondToAuthChallenge: () => json(200, { AuthenticationResult: { AccessToken: tokenExpiringIn(3600), IdToken: tokenExpiringIn(3600), RefreshToken: 'r' } }),
    GetUser: () => getUserAnswer(),
  });
  await act(async () => {
    expect(await auth.login({ email: 'jane@example.com', password: 'pw' })).toEqual({ needsMfa: true });
  });
  expect([auth.needsMfa, logins]).toEqual([true, []]);
  await act(() => auth.submitMfaCode('123456'));
  expect([auth.needsMfa, auth.isAuthenticated, logins]).toEqual([false, true, ['user-1']]);
  await expect(auth.submitMfaCode('123456')).rejects.toThrow('No pending two-factor challenge');
});

it('logout announces "auth:logout" before asking the provider to end every session', async () => {
  storeSession(tokenExpiringIn(3600));
  const order: string[] = [];
  events.addEventListener('auth:logout', () => order.push('auth:logout'));
  mount({ GlobalSignOut: () => (order.push('GlobalSignOut'), json(200, {})) });
  await act(() => auth.logout());
  expect(order).toEqual(['auth:logout', 'GlobalSignOut']);
  expect(auth.isAuthenticated).toBe(false);
  expect(local.data.size).toBe(0);
});

it('a sign-out in another tab (its access token removed) signs this tab out too, with "auth:logout"', async () => {
  storeSession(tokenExpiringIn(3600));
  mount({});
  expect(auth.isAuthenticated).toBe(true);
  let logouts = 0;
  events.addEventListener('auth:logout', () => logouts++);
  // A token renewed elsewhere changes the key but keeps the session.
  act(() => {
    local.setItem('cognito_access_token', tokenExpiringIn(3600));
    events.dispatchEvent(new StorageEvent('storage', { key: 'cognito_access_token', newValue: 'renewed' }));
  });
  expect([auth.isAuthenticated, logouts]).toEqual([true, 0]);
  act(() => {
    local.data.clear();
    events.dispatchEvent(new StorageEvent('storage', { key: 'cognito_access_token', newValue: null }));
  });
  expect([auth.isAuthenticated, auth.user, logouts]).toEqual([false, null, 1]);
});
