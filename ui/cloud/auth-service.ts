// The account session: sign-up, sign-in (with two-factor codes), password reset,
// sign-out and the one token refresh of the whole page. The identity provider is
// called directly; the stored session lives under the keys of session-store.

import { safeJsonStorage, safeStorage, createJsonStorageAccess, type JsonStorageAccess, type StorageAccess } from '../data/storage';
import { apiClient as defaultApiClient, SessionEndedError, type ApiClient } from './api-client';
import { apiPaths } from './api-types';
import { cloudConfig, type CloudConfig } from './config';
import { IdentityClient, IdentityError, secretHash } from './identity-client';
import { decodeTokenPayload, needsRefresh, tokenExpiresAt } from './jwt';
import { SESSION_KEYS, type StoredUser } from './session-store';
import { indexedDbHandoff, tokenFingerprint, type TokenHandoff } from './token-handoff';

export const REFRESH_LOCK_NAME = 'quorvel-token-refresh';

// How long a tab holding the refresh lock waits for its copy of local storage to show
// the tokens another tab stored, and how often it looks. Other processes' writes
// arrive within milliseconds; the limit only keeps a lost write from blocking a
// refresh for good.
const CATCH_UP_LIMIT_MS = 2_000;
const CATCH_UP_STEP_MS = 10;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface AuthResult {
  user: StoredUser;
  access_token: string;
  refresh_token: string;
  token_type: 'Bearer';
}

export interface MfaChallenge {
  mfaRequired: true;
  session: string;
  username: string;
}

export type LoginResult = (AuthResult & { mfaRequired?: false }) | MfaChallenge;

export interface SignupInput {
  email: string;
  password: string;
  full_name?: string;
}

interface AuthenticationResult {
  AccessToken?: string;
  IdToken?: string;
  RefreshToken?: string;
}

interface InitiateAuthAnswer {
  AuthenticationResult?: AuthenticationResult;
  ChallengeName?: string;
  Session?: string;
  ChallengeParameters?: Record<string, string>;
}

interface GetUserAnswer {
  Username?: string;
  UserAttributes?: { Name: string; Value: string }[];
}

// The part of the Web Locks API the refresh needs; absent where the platform has none.
export interface RefreshLocks {
  request<T>(name: string, callback: () => Promise<T>): Promise<T>;
}

export interface AuthServiceOptions {
  config?: CloudConfig;
  storage?: StorageAccess;
  api?: ApiClient;
  identity?: IdentityClient;
  fetch?: typeof fetch;
  events?: EventTarget;
  locks?: RefreshLocks | null;
  // Where a lock holder leaves the fingerprint of the tokens it stored; an IndexedDB
  // database by default when there are locks (a single page needs none).
  handoff?: TokenHandoff | null;
  now?: () => number;
}

// Splits a full name into the pool's given and family names.
export function nameAttributes(fullName: string | undefined): { Name: string; Value: string }[] {
  const words = (fullName ?? '').trim().split(/\s+/).filter(Boolean);
  if (!words.length) return [];
  const attributes = [
    { Name: 'name', Value: words.join(' ') },
    { Name: 'given_name', Value: words[0] },
  ];
  if (words.length > 1) attributes.push({ Name: 'family_name', Value: words.slice(1).join(' ') });
  return attributes;
}

function defaultLocks(): RefreshLocks | null {
  const locks = typeof navigator !== 'undefined' ? (navigator as { locks?: LockManager }).locks : undefined;
  if (!locks) return null;
  return { request: <T,>(name: string, callback: () => Promise<T>) => locks.request(name, callback) as Promise<T> };
}

function defaultEvents(): EventTarget | undefined {
  return typeof window !== 'undefined' ? window : undefined;
}

export class AuthService {
  private readonly config: CloudConfig;
  private readonly storage: StorageAccess;
  private readonly json: JsonStorageAccess;
  private readonly api: ApiClient;
  private readonly identity: IdentityClient;
  private readonly events: EventTarget | undefined;
  private readonly locks: RefreshLocks | null;
  private readonly handoff: TokenHandoff | null;
  private readonly now: () => number;
  // Bumped by every clearSession: a refresh that started in an earlier epoch writes nothing.
  private epoch = 0;
  private refreshing: Promise<string> | null = null;

  constructor(options: AuthServiceOptions = {}) {
    this.config = options.config ?? cloudConfig;
    this.storage = options.storage ?? safeStorage;
    this.json = options.storage ? createJsonStorageAccess(options.storage) : safeJsonStorage;
    this.api = options.api ?? defaultApiClient;
    this.identity = options.identity ?? new IdentityClient({ endpoint: this.config.identityEndpoint, fetch: options.fetch });
    this.events = options.events ?? defaultEvents();
    this.locks = options.locks === undefined ? defaultLocks() : options.locks;
    this.handoff = options.handoff === undefined ? (this.locks ? indexedDbHandoff() : null) : options.handoff;
    this.now = options.now ?? Date.now;
  }

  // ---- stored session ------------------------------------------------------------------------

  isAuthenticated(): boolean {
    return !!this.storage.getItem(SESSION_KEYS.accessToken);
  }

  getStoredUser(): StoredUser | null {
    return this.json.get<StoredUser>(SESSION_KEYS.user);
  }

  // The number of sign-outs so far in this page; a caller that saw another number
  // before an await knows the session it worked for is gone.
  get sessionEpoch(): number {
    return this.epoch;
  }

  clearSession(): void {
    this.epoch += 1;
    this.api.clearToken();
    for (const key of [
      SESSION_KEYS.bearerToken,
      SESSION_KEYS.accessToken,
      SESSION_KEYS.idToken,
      SESSION_KEYS.refreshToken,
      SESSION_KEYS.username,
      SESSION_KEYS.refreshTokenCopy,
      SESSION_KEYS.user,
    ]) {
      this.storage.removeItem(key);
    }
    this.handoff?.write(null).catch(() => undefined);
  }

  // Both stored tokens are readable and not about to expire (the ID token is the bearer).
  private tokensFresh(): boolean {
    const access = this.storage.getItem(SESSION_KEYS.accessToken);
    const id = this.storage.getItem(SESSION_KEYS.idToken);
    return !!access && !needsRefresh(access, this.now()) && (!id || !needsRefresh(id, this.now()));
  }

  // Neither stored token has run out yet (the margin before expiry does not count).
  private tokensUnexpired(): boolean {
    const now = this.now();
    const alive = (token: string | null) => (tokenExpiresAt(token) ?? 0) > now;
    const id = this.storage.getItem(SESSION_KEYS.idToken);
    return alive(this.storage.getItem(SESSION_KEYS.accessToken)) && (!id || alive(id));
  }

  // Tells the other tabs which access token is now the stored one. Failing to is
  // harmless: a tab that cannot read it refreshes as if it were alone.
  private async recordHandoff(access: string): Promise<void> {
    if (!this.handoff) return;
    try {
      const expiries = [access, this.storage.getItem(SESSION_KEYS.idToken)].map((t) => (t ? tokenExpiresAt(t) : null)).filter((e): e is number => e !== null);
      await this.handoff.write({ fingerprint: await tokenFingerprint(access), expiresAt: expiries.length ? Math.min(...expiries) : Number.MAX_SAFE_INTEGER });
    } catch {
      // no IndexedDB (private mode, quota): the lock alone still serialises the refreshes
    }
  }

  // Waits until this tab's copy of local storage holds the access token that the last
  // tab to store one left word of (token-handoff tells why the copy can lag).
  private async catchUpWithOtherTabs(epoch: number): Promise<void> {
    if (!this.handoff) return;
    let latest;
    try {
      latest = await this.handoff.read();
    } catch {
      return;
    }
    if (!latest || latest.expiresAt <= this.now()) return;
    for (let waited = 0; ; waited += CATCH_UP_STEP_MS) {
      const access = this.storage.getItem(SESSION_KEYS.accessToken);
      if (!access || epoch !== this.epoch) return;
      if ((await tokenFingerprint(access)) === latest.fingerprint || waited >= CATCH_UP_LIMIT_MS) return;
      await delay(CATCH_UP_STEP_MS);
    }
  }

  private bearerFromStorage(): string | null {
    return this.storage.getItem(SESSION_KEYS.idToken) || this.storage.getItem(SESSION_KEYS.accessToken);
  }

  private async withSecret<T extends Record<string, unknown>>(params: T, userName: string, field: 'SecretHash' | 'SECRET_HASH'): Promise<T> {
    if (!this.config.clientSecret) return params;
    return { ...params, [field]: await secretHash(userName, this.config.clientId, this.config.clientSecret) };
  }

  private userFromAttributes(answer: GetUserAnswer): StoredUser {
    const attributes = new Map((answer.UserAttributes ?? []).map((a) => [a.Name, a.Value]));
    const email = attributes.get('email') ?? '';
    const stamp = new Date(this.now()).toISOString();
    const user: StoredUser = {
      id: attributes.get('sub') ?? answer.Username ?? '',
      email,
      username: attributes.get('preferred_username') ?? email,
      is_active: true,
      is_verified: attributes.get('email_verified') === 'true',
      is_superuser: false,
      created_at: stamp,
      updated_at: stamp,
    };
    const name = attributes.get('name');
    if (name) user.full_name = name;
    return user;
  }

  private async fetchUser(accessToken: string): Promise<StoredUser> {
    const user = this.userFromAttributes(await this.identity.call<GetUserAnswer>('GetUser', { AccessToken: accessToken }));
    this.json.set(SESSION_KEYS.user, user);
    return user;
  }

  // Stores a signed-in session's tokens and user. Nothing half-made stays behind on failure.
  private async completeSession(result: AuthenticationResult | undefined, fallbackName: string): Promise<AuthResult> {
    const access = result?.AccessToken;
    if (!access) throw new IdentityError('Authentication request failed. Please try again.', 'InvalidResponse');
    const id = result.IdToken ?? '';
    const refresh = result.RefreshToken ?? '';
    this.storage.setItem(SESSION_KEYS.accessToken, access);
    if (id) this.storage.setItem(SESSION_KEYS.idToken, id);
    if (refresh) {
      this.storage.setItem(SESSION_KEYS.refreshToken, refresh);
      this.storage.setItem(SESSION_KEYS.refreshTokenCopy, refresh);
    }
    this.api.setToken(id || access);
    const claims = decodeTokenPayload(id);
    const userName = (typeof claims?.['cognito:username'] === 'string' && claims['cognito:username']) || (typeof claims?.sub === 'string' && claims.sub) || fallbackName;
    this.storage.setItem(SESSION_KEYS.username, userName);
    await this.recordHandoff(access);
    try {
      const user = await this.fetchUser(access);
      return { user, access_token: access, refresh_token: refresh, token_type: 'Bearer' };
    } catch (error) {
      this.clearSession();
      throw error;
    }
  }

  // ---- sign-up ------------------------------------------------------------------------------

  async signup({ email, password, full_name }: SignupInput): Promise<AuthResult> {
    const params = await this.withSecret(
      {
        ClientId: this.config.clientId,
        Username: email,
        Password: password,
        UserAttributes: [{ Name: 'email', Value: email }, ...nameAttributes(full_name)],
      },
      email,
      'SecretHash',
    );
    const answer = await this.identity.call<{ UserConfirmed?: boolean; UserSub?: string }>('SignUp', params);
    this.storage.setItem(SESSION_KEYS.username, email);
    if (answer.UserConfirmed) {
      const result = await this.login({ email, password });
      if (!result.mfaRequired) return result;
      throw new IdentityError('Please sign in to finish.', 'MfaRequired');
    }
    const stamp = new Date(this.now()).toISOString();
    const user: StoredUser = {
      id: answer.UserSub ?? '',
      email,
      username: email,
      is_active: true,
      is_verified: false,
      is_superuser: false,
      created_at: stamp,
      updated_at: stamp,
    };
    const name = full_name?.trim();
    if (name) user.full_name = name;
    this.json.set(SESSION_KEYS.user, user);
    return { user, access_token: '', refresh_token: '', token_type: 'Bearer' };
  }

  private pendingUserName(email: string): string {
    const name = this.storage.getItem(SESSION_KEYS.username) || email;
    if (!name) throw new Error('No pending signup found. Please sign up again.');
    return name;
  }

  async confirmSignup(email: string, code: string): Promise<void> {
    const userName = this.pendingUserName(email);
    await this.identity.call('ConfirmSignUp', await this.withSecret({ ClientId: this.config.clientId, Username: userName, ConfirmationCode: code }, userName, 'SecretHash'));
  }

  async resendConfirmationCode(email: string): Promise<void> {
    const userName = this.pendingUserName(email);
    await this.identity.call('ResendConfirmationCode', await this.withSecret({ ClientId: this.config.clientId, Username: userName }, userName, 'SecretHash'));
  }

  // ---- sign-in ------------------------------------------------------------------------------

  async login({ email, password }: { email: string; password: string }): Promise<LoginResult> {
    const answer = await this.identity.call<InitiateAuthAnswer>('InitiateAuth', {
      AuthFlow: 'USER_PASSWORD_AUTH',
      ClientId: this.config.clientId,
      AuthParameters: await this.withSecret({ USERNAME: email, PASSWORD: password }, email, 'SECRET_HASH'),
    });
    if (answer.ChallengeName === 'SOFTWARE_TOKEN_MFA') {
      return { mfaRequired: true, session: answer.Session ?? '', username: answer.ChallengeParameters?.USER_ID_FOR_SRP || email };
    }
    return this.completeSession(answer.AuthenticationResult, email);
  }

  async respondToMfaChallenge(session: string, code: string, username: string): Promise<AuthResult> {
    const answer = await this.identity.call<InitiateAuthAnswer>('RespondToAuthChallenge', {
      ChallengeName: 'SOFTWARE_TOKEN_MFA',
      ClientId: this.config.clientId,
      Session: session,
      ChallengeResponses: await this.withSecret({ USERNAME: username, SOFTWARE_TOKEN_MFA_CODE: code }, username, 'SECRET_HASH'),
    });
    return this.completeSession(answer.AuthenticationResult, username);
  }

  // ---- the signed-in user -------------------------------------------------------------------

  // getCurrentUser loads the signed-in user, renewing the tokens first when they are
  // expired, unreadable or about to expire. Without a network the stored user stands.
  async getCurrentUser(): Promise<StoredUser> {
    const access = this.storage.getItem(SESSION_KEYS.accessToken);
    if (!access) throw new Error('No authenticated user');
    let refreshed = false;
    if (!this.tokensFresh()) {
      try {
        await this.refreshSession();
        refreshed = true;
      } catch (error) {
        const stored = this.getStoredUser();
        if (error instanceof IdentityError && error.isTransport && stored) {
          this.api.setToken(this.bearerFromStorage() ?? access);
          return stored;
        }
        throw error;
      }
    }
    this.api.setToken(this.bearerFromStorage() ?? access);
    const stored = this.getStoredUser();
    if (!refreshed && stored) return stored;
    const epoch = this.epoch;
    try {
      const user = this.userFromAttributes(await this.identity.call<GetUserAnswer>('GetUser', { AccessToken: this.storage.getItem(SESSION_KEYS.accessToken) ?? access }));
      if (epoch !== this.epoch) throw new SessionEndedError('Signed out while the user was loading', true);
      this.json.set(SESSION_KEYS.user, user);
      return user;
    } catch (error) {
      if (error instanceof IdentityError && error.isTransport && stored) return stored;
      if (error instanceof IdentityError && error.code === 'NotAuthorizedException') throw this.endSession('The session was revoked');
      throw error;
    }
  }

  // Clears the session after an authoritative refusal and tells the page once.
  private endSession(reason: string): SessionEndedError {
    this.clearSession();
    this.events?.dispatchEvent(new CustomEvent('auth:unauthorized', { detail: { reason } }));
    return new SessionEndedError(reason, true);
  }

  // refreshToken is refreshSession under the name the rest of the account API uses.
  refreshToken(): Promise<string> {
    return this.refreshSession();
  }

  // refreshSession renews the access and ID tokens. It is the only code that does:
  // callers in one page share one flight, and tabs share one through a Web Lock.
  // Inside the lock, a token that replaced the one the caller saw was renewed by
  // another tab after the caller looked, and is taken while it has not run out, even
  // within the margin before expiry: renewing it again would make every tab renew in
  // turn. Resolves with
  // the access token. Throws a SessionEndedError (session cleared, "auth:unauthorized"
  // dispatched) when the provider refused; other failures keep the session.
  refreshSession(): Promise<string> {
    if (this.refreshing) return this.refreshing;
    const epoch = this.epoch;
    const seen = this.storage.getItem(SESSION_KEYS.accessToken);
    const run = async (): Promise<string> => {
      await this.catchUpWithOtherTabs(epoch);
      const current = this.storage.getItem(SESSION_KEYS.accessToken);
      if (current && current !== seen && this.tokensUnexpired()) {
        this.api.setToken(this.bearerFromStorage() ?? current);
        return current;
      }
      return this.refreshNow(epoch);
    };
    const flight = this.locks ? this.locks.request(REFRESH_LOCK_NAME, run) : run();
    this.refreshing = flight.finally(() => {
      this.refreshing = null;
    });
    return this.refreshing;
  }

  private async refreshNow(epoch: number): Promise<string> {
    const refresh = this.storage.getItem(SESSION_KEYS.refreshToken) || this.storage.getItem(SESSION_KEYS.refreshTokenCopy);
    const userName = this.storage.getItem(SESSION_KEYS.username);
    if (!refresh || !userName) {
      if (epoch !== this.epoch) throw new SessionEndedError('Signed out during the refresh', true);
      throw this.endSession('No refresh token available');
    }
    let answer: InitiateAuthAnswer;
    try {
      answer = await this.identity.call<InitiateAuthAnswer>('InitiateAuth', {
        AuthFlow: 'REFRESH_TOKEN_AUTH',
        ClientId: this.config.clientId,
        AuthParameters: await this.withSecret({ REFRESH_TOKEN: refresh }, userName, 'SECRET_HASH'),
      });
    } catch (error) {
      if (error instanceof IdentityError && error.code === 'NotAuthorizedException') {
        if (epoch !== this.epoch) throw new SessionEndedError('Signed out during the refresh', true);
        throw this.endSession('The session was refused');
      }
      throw error;
    }
    // A sign-out here or in another tab (the refresh token is gone or replaced) wins.
    const stillOurs = (this.storage.getItem(SESSION_KEYS.refreshToken) || this.storage.getItem(SESSION_KEYS.refreshTokenCopy)) === refresh;
    if (epoch !== this.epoch || !stillOurs) throw new SessionEndedError('Signed out during the refresh', true);
    const result = answer.AuthenticationResult;
    if (!result?.AccessToken) throw new IdentityError('Authentication request failed. Please try again.', 'InvalidResponse');
    this.storage.setItem(SESSION_KEYS.accessToken, result.AccessToken);
    if (result.IdToken) this.storage.setItem(SESSION_KEYS.idToken, result.IdToken);
    if (result.RefreshToken) {
      this.storage.setItem(SESSION_KEYS.refreshToken, result.RefreshToken);
      this.storage.setItem(SESSION_KEYS.refreshTokenCopy, result.RefreshToken);
    }
    this.api.setToken(this.bearerFromStorage() ?? result.AccessToken);
    // Still inside the lock: the next holder must be able to learn of these tokens.
    await this.recordHandoff(result.AccessToken);
    return result.AccessToken;
  }

  // An access token good for the next call, renewed first when it is about to expire.
  private async freshAccessToken(): Promise<string> {
    const access = this.storage.getItem(SESSION_KEYS.accessToken);
    if (!access) throw new Error('No authenticated user');
    if (this.tokensFresh()) return access;
    return this.refreshSession();
  }

  // ---- sign-out -----------------------------------------------------------------------------

  // logout ends every session of the account at the provider, then clears this one
  // whatever the provider answered.
  async logout(): Promise<void> {
    try {
      const access = await this.freshAccessToken();
      await this.identity.call('GlobalSignOut', { AccessToken: access });
    } catch (error) {
      console.error('Cognito logout error:', error instanceof Error ? error.message : error);
    } finally {
      this.clearSession();
    }
  }

  // ---- password reset and account changes ---------------------------------------------------

  async forgotPassword(email: string): Promise<void> {
    await this.identity.call('ForgotPassword', await this.withSecret({ ClientId: this.config.clientId, Username: email }, email, 'SecretHash'));
    this.storage.setItem(SESSION_KEYS.username, email);
  }

  async confirmForgotPassword(email: string, code: string, newPassword: string): Promise<void> {
    await this.identity.call(
      'ConfirmForgotPassword',
      await this.withSecret({ ClientId: this.config.clientId, Username: email, ConfirmationCode: code, Password: newPassword }, email, 'SecretHash'),
    );
  }

  async updateProfile({ name }: { name: string }): Promise<StoredUser | null> {
    const access = await this.freshAccessToken();
    await this.identity.call('UpdateUserAttributes', { AccessToken: access, UserAttributes: [{ Name: 'name', Value: name }] });
    const user = this.getStoredUser();
    if (!user) return null;
    const updated: StoredUser = { ...user, full_name: name, updated_at: new Date(this.now()).toISOString() };
    this.json.set(SESSION_KEYS.user, updated);
    return updated;
  }

  async changePassword(previous: string, proposed: string): Promise<void> {
    const access = await this.freshAccessToken();
    await this.identity.call('ChangePassword', { AccessToken: access, PreviousPassword: previous, ProposedPassword: proposed });
  }

  // ---- two-factor recovery (cloud service) --------------------------------------------------

  requestMfaRecovery(email: string): Promise<unknown> {
    return this.api.post(apiPaths.mfaRecoveryRequest(), { email });
  }

  confirmMfaRecovery(email: string, code: string): Promise<unknown> {
    return this.api.post(apiPaths.mfaRecoveryConfirm(), { email, code });
  }
}

export const authService = new AuthService();
defaultApiClient.setRefreshHandler(() => authService.refreshSession());

// refreshSession renews the page's tokens once for every caller (API client, live
// connection, backups).
export function refreshSession(): Promise<string> {
  return authService.refreshSession();
}
