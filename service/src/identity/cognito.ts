import { createHmac, timingSafeEqual } from 'node:crypto';
import { authenticator } from 'otplib';
import type { ServiceConfig } from '../config.js';
import { isSuspended, type UserRow } from '../storage/schema.js';
import { DuplicateError, type Storage } from '../storage/storage.js';
import { newId, newSecret, sha256, sixDigitCode } from '../util/ids.js';
import { RateLimiter } from '../util/rateLimit.js';
import type { Logger, Mailer } from './mailer.js';
import { DUMMY_HASH_PROMISE, hashPassword, passwordPolicyProblem, verifyPassword } from './password.js';
import { TokenError, type TokenService } from './tokens.js';

/** An error answered to the client with Cognito's `__type` and message. */
export class CognitoError extends Error {
  constructor(
    readonly type: string,
    message: string,
    readonly status = 400,
  ) {
    super(message);
    this.name = type;
  }
}

type Json = Record<string, unknown>;

export interface IdentityLimits {
  /** Sign-in attempts per user name (and per address, times ten) per window. */
  signInPerWindow: number;
  /** Code requests and confirmations per user name per window. */
  codePerWindow: number;
  windowMs: number;
  /** Wrong guesses a single code survives. */
  codeAttempts: number;
}

export const DEFAULT_LIMITS: IdentityLimits = { signInPerWindow: 10, codePerWindow: 10, windowMs: 60_000, codeAttempts: 5 };

const CODE_TTL_MS: Record<string, number> = {
  signup: 24 * 3600_000,
  reset: 3600_000,
  mfa_recovery: 15 * 60_000,
};
const MFA_SESSION_MS = 3 * 60_000;
/** Our own TOTP settings (30 s steps, one step of drift), independent of anyone else's use of otplib. */
const TOTP = authenticator.clone({ window: 1 });
const MFA_SESSION_ATTEMPTS = 5;

const EDITABLE_ATTRIBUTES = new Set(['name', 'given_name', 'family_name', 'preferred_username', 'locale', 'zoneinfo', 'picture']);

interface MfaSession {
  userId: string;
  expiresAt: number;
  attempts: number;
}

function str(body: Json, key: string): string | undefined {
  const v = body[key];
  return typeof v === 'string' ? v : undefined;
}

function required(body: Json, key: string): string {
  const v = str(body, key);
  if (v === undefined || v === '') throw new CognitoError('InvalidParameterException', `Missing required parameter ${key}`);
  return v;
}

function attributesOf(list: unknown): Record<string, string> {
  if (list === undefined) return {};
  if (!Array.isArray(list)) throw new CognitoError('InvalidParameterException', 'UserAttributes must be a list.');
  const out: Record<string, string> = {};
  for (const item of list) {
    const name = (item as Json)?.Name;
    const value = (item as Json)?.Value;
    if (typeof name !== 'string' || typeof value !== 'string') {
      throw new CognitoError('InvalidParameterException', 'Each attribute needs a Name and a Value.');
    }
    out[name] = value;
  }
  return out;
}

// A suspended account gets the pool's own answer for a disabled user, and only after
// its password was right, so the refusal tells nothing to someone guessing.
function refuseSuspended(user: UserRow): void {
  if (isSuspended(user)) throw new CognitoError('NotAuthorizedException', 'User is disabled.');
}

const EMAIL_RE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function maskEmail(email: string): string {
  const [local = '', domain = ''] = email.split('@');
  return `${local.slice(0, 1)}***@${domain.slice(0, 1)}***`;
}

/** The identity endpoint: the subset of Cognito's user-pool API the interface calls, over our own user table. */
export class IdentityService {
  private readonly signInLimiter: RateLimiter;
  private readonly addressLimiter: RateLimiter;
  private readonly codeLimiter: RateLimiter;
  private readonly mfaSessions = new Map<string, MfaSession>();
  /** Told when every session of a user ends, so live connections opened with them can be closed. */
  onSessionsRevoked: (userId: string) => void = () => {};

  constructor(
    private readonly config: ServiceConfig,
    private readonly storage: Storage,
    private readonly tokens: TokenService,
    private readonly mailer: Mailer,
    private readonly logger: Logger,
    private readonly limits: IdentityLimits = DEFAULT_LIMITS,
  ) {
    this.signInLimiter = new RateLimiter(limits.signInPerWindow, limits.windowMs);
    this.addressLimiter = new RateLimiter(limits.signInPerWindow * 10, limits.windowMs);
    this.codeLimiter = new RateLimiter(limits.codePerWindow, limits.windowMs);
  }

  /** Runs one X-Amz-Target action. `address` is the caller's network address for rate limiting. */
  async handle(action: string, body: Json, address: string): Promise<Json> {
    switch (action) {
      case 'SignUp': return this.signUp(body, address);
      case 'ConfirmSignUp': return this.confirmSignUp(body, address);
      case 'ResendConfirmationCode': return this.resendConfirmationCode(body, address);
      case 'InitiateAuth': return this.initiateAuth(body, address);
      case 'RespondToAuthChallenge': return this.respondToAuthChallenge(body, address);
      case 'GetUser': return this.getUser(body);
      case 'GlobalSignOut': return this.globalSignOut(body);
      case 'ForgotPassword': return this.forgotPassword(body, address);
      case 'ConfirmForgotPassword': return this.confirmForgotPassword(body, address);
      case 'UpdateUserAttributes': return this.updateUserAttributes(body);
      case 'ChangePassword': return this.changePassword(body, address);
      case 'AssociateSoftwareToken': return this.associateSoftwareToken(body);
      case 'VerifySoftwareToken': return this.verifySoftwareToken(body);
      case 'SetUserMFAPreference': return this.setUserMfaPreference(body);
      default:
        throw new CognitoError('UnknownOperationException', `Unknown operation ${action}`);
    }
  }

  // ---- helpers ---------------------------------------------------------------------------------

  /**
   * Checks a TOTP code (one step of clock drift either way) and burns its time step,
   * so a code that was seen once cannot be replayed.
   */
  private async acceptTotp(user: UserRow, secret: string, code: string): Promise<boolean> {
    if (!/^\d{6}$/.test(code)) return false;
    const delta = TOTP.checkDelta(code, secret);
    if (delta === null) return false;
    const step = Math.floor(Date.now() / 30_000) + delta;
    const last = user.mfa_last_step ?? 0;
    if (step <= last) return false;
    return this.storage.update('users', user.id, { mfa_last_step: step }, { mfa_last_step: user.mfa_last_step });
  }

  private checkClient(body: Json): void {
    if (required(body, 'ClientId') !== this.config.clientId) {
      throw new CognitoError('ResourceNotFoundException', 'User pool client does not exist.');
    }
  }

  /** SecretHash = Base64(HMAC-SHA256(secret, username + clientId)); required only when the client has a secret. */
  private checkSecretHash(given: string | undefined, usernames: string[]): void {
    const secret = this.config.clientSecret;
    if (!secret) return;
    if (!given) throw new CognitoError('NotAuthorizedException', 'Client is configured with secret but SECRET_HASH was not received');
    const got = Buffer.from(given);
    const ok = usernames.some((u) => {
      const want = Buffer.from(createHmac('sha256', secret).update(u + this.config.clientId).digest('base64'));
      return want.length === got.length && timingSafeEqual(want, got);
    });
    if (!ok) throw new CognitoError('NotAuthorizedException', `Unable to verify secret hash for client ${this.config.clientId}`);
  }

  private async findUser(username: string): Promise<UserRow | undefined> {
    const byId = await this.storage.get('users', username);
    if (byId) return byId;
    const [byEmail] = await this.storage.find('users', { email: username.trim().toLowerCase() });
    return byEmail;
  }

  private limit(limiter: RateLimiter, key: string, type = 'TooManyRequestsException'): void {
    if (!limiter.take(key)) throw new CognitoError(type, 'Too many requests. Try again later.');
  }

  private async userFromAccessToken(body: Json): Promise<UserRow> {
    const token = required(body, 'AccessToken');
    let sub: string;
    try {
      ({ sub } = await this.tokens.verifyAccessToken(token));
    } catch (err) {
      const msg = err instanceof TokenError && err.message.includes('revoked') ? 'Access Token has been revoked' : 'Invalid Access Token';
      throw new CognitoError('NotAuthorizedException', msg);
    }
    const user = await this.storage.get('users', sub);
    if (!user) throw new CognitoError('UserNotFoundException', 'User does not exist.');
    return user;
  }

  private async issueCode(user: UserRow, purpose: string): Promise<string> {
    const code = sixDigitCode();
    const id = `${user.id}:${purpose}`;
    await this.storage.delete('codes', { id });
    await this.storage.insert('codes', {
      id, user_id: user.id, purpose, code_hash: sha256(`${id}:${code}`),
      expires_at: Date.now() + (CODE_TTL_MS[purpose] ?? 3600_000), attempts: 0,
    });
    return code;
  }

  /** Checks a code; wrong guesses count, and the code is gone after the limit. Succeeding consumes it. */
  private async consumeCode(user: UserRow, purpose: string, code: string): Promise<void> {
    const id = `${user.id}:${purpose}`;
    const row = await this.storage.get('codes', id);
    if (!row) throw new CognitoError('ExpiredCodeException', 'Invalid code provided, please request a code again.');
    if (row.expires_at < Date.now()) {
      await this.storage.delete('codes', { id });
      throw new CognitoError('ExpiredCodeException', 'Invalid code provided, please request a code again.');
    }
    const want = Buffer.from(row.code_hash);
    const got = Buffer.from(sha256(`${id}:${code}`));
    if (!timingSafeEqual(want, got)) {
      const attempts = row.attempts + 1;
      if (attempts >= this.limits.codeAttempts) {
        await this.storage.delete('codes', { id });
        throw new CognitoError('LimitExceededException', 'Attempt limit exceeded, please try after some time.');
      }
      await this.storage.update('codes', id, { attempts });
      throw new CognitoError('CodeMismatchException', 'Invalid verification code provided, please try again.');
    }
    await this.storage.delete('codes', { id });
  }

  private codeDelivery(email: string): Json {
    return { Destination: maskEmail(email), DeliveryMedium: 'EMAIL', AttributeName: 'email' };
  }

  private async startSession(user: UserRow): Promise<Json> {
    refuseSuspended(user);
    const sessionId = newId();
    const refreshToken = `${sessionId}.${newSecret()}`;
    const now = Date.now();
    await this.storage.insert('sessions', {
      id: sessionId, user_id: user.id, refresh_hash: sha256(refreshToken), created_at: now,
      expires_at: now + this.config.refreshTokenSeconds * 1000, revoked_at: null,
    });
    const { idToken, accessToken } = await this.tokens.issue(user, sessionId, Math.floor(now / 1000));
    return {
      AuthenticationResult: {
        AccessToken: accessToken, IdToken: idToken, RefreshToken: refreshToken,
        ExpiresIn: this.config.accessTokenSeconds, TokenType: 'Bearer',
      },
      ChallengeParameters: {},
    };
  }

  async revokeAllSessions(userId: string): Promise<void> {
    const now = Date.now();
    for (const s of await this.storage.find('sessions', { user_id: userId, revoked_at: null })) {
      await this.storage.update('sessions', s.id, { revoked_at: now });
    }
    await this.storage.update('users', userId, { tokens_valid_after: now });
    this.onSessionsRevoked(userId);
  }

  private sendMail(to: string, subject: string, text: string): void {
    // Delivery failures must not reveal themselves through the identity answer; they are logged.
    this.mailer.send({ to, subject, text }).catch((err: unknown) => {
      this.logger.error(`[mail] delivery to ${to} failed: ${(err as Error).message}`);
    });
  }

  // ---- actions ---------------------------------------------------------------------------------

  private async signUp(body: Json, address: string): Promise<Json> {
    this.checkClient(body);
    const username = required(body, 'Username').trim().toLowerCase();
    this.limit(this.codeLimiter, `signup:${address}`);
    this.checkSecretHash(str(body, 'SecretHash'), [required(body, 'Username')]);
    const attrs = attributesOf(body.UserAttributes);
    const email = (attrs.email ?? username).trim().toLowerCase();
    if (!EMAIL_RE.test(email) || email.length > 254) throw new CognitoError('InvalidParameterException', 'Invalid email address format.');
    if (email !== username && EMAIL_RE.test(username)) {
      throw new CognitoError('InvalidParameterException', 'Username and email attribute must match.');
    }
    const password = required(body, 'Password');
    const problem = passwordPolicyProblem(password);
    if (problem) throw new CognitoError('InvalidPasswordException', problem);
    const kept: Record<string, string> = {};
    for (const [k, v] of Object.entries(attrs)) if (EDITABLE_ATTRIBUTES.has(k)) kept[k] = v.slice(0, 2048);
    const now = Date.now();
    const user: UserRow = {
      id: newId(), email, password_hash: await hashPassword(password), attributes: kept, confirmed: false,
      mfa_enabled: false, mfa_secret: null, pending_mfa_secret: null, mfa_last_step: 0,
      is_admin: this.config.adminEmails.includes(email), suspended_at: null, tokens_valid_after: 0, created_at: now, updated_at: now,
    };
    try {
      await this.storage.insert('users', user);
    } catch (err) {
      if (err instanceof DuplicateError) throw new CognitoError('UsernameExistsException', 'An account with the given email already exists.');
      throw err;
    }
    const code = await this.issueCode(user, 'signup');
    this.sendMail(email, 'Your Quorvel verification code', `Your verification code is ${code}. It expires in 24 hours.`);
    return { UserConfirmed: false, UserSub: user.id, CodeDeliveryDetails: this.codeDelivery(email) };
  }

  private async confirmSignUp(body: Json, address: string): Promise<Json> {
    this.checkClient(body);
    const username = required(body, 'Username');
    this.limit(this.codeLimiter, `confirm:${username.toLowerCase()}`, 'LimitExceededException');
    this.limit(this.addressLimiter, `confirm:${address}`, 'LimitExceededException');
    const code = required(body, 'ConfirmationCode');
    const user = await this.findUser(username);
    if (user) this.checkSecretHash(str(body, 'SecretHash'), [username, user.id, user.email]);
    // Unknown users get the answer of a wrong code, so the endpoint does not reveal who has an account.
    if (!user) throw new CognitoError('CodeMismatchException', 'Invalid verification code provided, please try again.');
    if (user.confirmed) throw new CognitoError('NotAuthorizedException', 'User cannot be confirmed. Current status is CONFIRMED');
    await this.consumeCode(user, 'signup', code);
    await this.storage.update('users', user.id, { confirmed: true, updated_at: Date.now() });
    return {};
  }

  private async resendConfirmationCode(body: Json, address: string): Promise<Json> {
    this.checkClient(body);
    const username = required(body, 'Username');
    this.limit(this.codeLimiter, `resend:${username.toLowerCase()}`, 'LimitExceededException');
    this.limit(this.addressLimiter, `resend:${address}`, 'LimitExceededException');
    const user = await this.findUser(username);
    if (user) this.checkSecretHash(str(body, 'SecretHash'), [username, user.id, user.email]);
    if (!user) return { CodeDeliveryDetails: this.codeDelivery(username) };
    if (user.confirmed) throw new CognitoError('InvalidParameterException', 'User is already confirmed.');
    const code = await this.issueCode(user, 'signup');
    this.sendMail(user.email, 'Your Quorvel verification code', `Your verification code is ${code}. It expires in 24 hours.`);
    return { CodeDeliveryDetails: this.codeDelivery(user.email) };
  }

  private async initiateAuth(body: Json, address: string): Promise<Json> {
    this.checkClient(body);
    const flow = required(body, 'AuthFlow');
    const params = (body.AuthParameters ?? {}) as Json;
    if (typeof params !== 'object' || params === null) throw new CognitoError('InvalidParameterException', 'AuthParameters must be a map.');
    if (flow === 'USER_PASSWORD_AUTH') return this.passwordAuth(params, address);
    if (flow === 'REFRESH_TOKEN_AUTH' || flow === 'REFRESH_TOKEN') return this.refreshAuth(params);
    throw new CognitoError('InvalidParameterException', `Unsupported auth flow ${flow}`);
  }

  private async passwordAuth(params: Json, address: string): Promise<Json> {
    const username = required(params, 'USERNAME');
    const password = required(params, 'PASSWORD');
    this.limit(this.signInLimiter, `signin:${username.trim().toLowerCase()}`);
    this.limit(this.addressLimiter, `signin:${address}`);
    const user = await this.findUser(username);
    const ok = await verifyPassword(password, user?.password_hash ?? (await DUMMY_HASH_PROMISE));
    if (!user || !ok) throw new CognitoError('NotAuthorizedException', 'Incorrect username or password.');
    this.checkSecretHash(str(params, 'SECRET_HASH'), [username, user.id, user.email]);
    if (!user.confirmed) throw new CognitoError('UserNotConfirmedException', 'User is not confirmed.');
    refuseSuspended(user);
    if (user.mfa_enabled && user.mfa_secret) {
      const session = newSecret();
      this.sweepMfaSessions();
      this.mfaSessions.set(session, { userId: user.id, expiresAt: Date.now() + MFA_SESSION_MS, attempts: 0 });
      return { ChallengeName: 'SOFTWARE_TOKEN_MFA', Session: session, ChallengeParameters: { USER_ID_FOR_SRP: user.id } };
    }
    return this.startSession(user);
  }

  private async refreshAuth(params: Json): Promise<Json> {
    const token = required(params, 'REFRESH_TOKEN');
    const session = (await this.storage.find('sessions', { refresh_hash: sha256(token) }))[0];
    if (!session || session.revoked_at !== null) throw new CognitoError('NotAuthorizedException', 'Refresh Token has been revoked');
    if (session.expires_at < Date.now()) throw new CognitoError('NotAuthorizedException', 'Refresh Token has expired');
    const user = await this.storage.get('users', session.user_id);
    if (!user) throw new CognitoError('NotAuthorizedException', 'Invalid Refresh Token');
    refuseSuspended(user);
    this.checkSecretHash(str(params, 'SECRET_HASH'), [str(params, 'USERNAME') ?? user.id, user.id, user.email]);
    const { idToken, accessToken } = await this.tokens.issue(user, session.id, Math.floor(session.created_at / 1000));
    return {
      AuthenticationResult: { AccessToken: accessToken, IdToken: idToken, ExpiresIn: this.config.accessTokenSeconds, TokenType: 'Bearer' },
      ChallengeParameters: {},
    };
  }

  private sweepMfaSessions(): void {
    const now = Date.now();
    for (const [k, s] of this.mfaSessions) if (s.expiresAt < now) this.mfaSessions.delete(k);
  }

  private async respondToAuthChallenge(body: Json, address: string): Promise<Json> {
    this.checkClient(body);
    if (required(body, 'ChallengeName') !== 'SOFTWARE_TOKEN_MFA') {
      throw new CognitoError('InvalidParameterException', 'Unsupported challenge.');
    }
    const sessionKey = required(body, 'Session');
    const responses = (body.ChallengeResponses ?? {}) as Json;
    const code = required(responses, 'SOFTWARE_TOKEN_MFA_CODE');
    this.limit(this.addressLimiter, `mfa:${address}`);
    const session = this.mfaSessions.get(sessionKey);
    if (!session || session.expiresAt < Date.now()) {
      this.mfaSessions.delete(sessionKey);
      throw new CognitoError('NotAuthorizedException', 'Invalid session for the user, session is expired.');
    }
    const user = await this.storage.get('users', session.userId);
    if (!user || !user.mfa_enabled || !user.mfa_secret) {
      this.mfaSessions.delete(sessionKey);
      throw new CognitoError('NotAuthorizedException', 'Invalid session for the user.');
    }
    const username = str(responses, 'USERNAME');
    if (username !== undefined && username !== user.id && username.trim().toLowerCase() !== user.email) {
      throw new CognitoError('NotAuthorizedException', 'Invalid session for the user.');
    }
    this.checkSecretHash(str(responses, 'SECRET_HASH'), [username ?? user.id, user.id, user.email]);
    if (!(await this.acceptTotp(user, user.mfa_secret, code))) {
      session.attempts += 1;
      if (session.attempts >= MFA_SESSION_ATTEMPTS) this.mfaSessions.delete(sessionKey);
      throw new CognitoError('CodeMismatchException', 'Invalid code received for user');
    }
    this.mfaSessions.delete(sessionKey);
    return this.startSession(user);
  }

  private async getUser(body: Json): Promise<Json> {
    const user = await this.userFromAccessToken(body);
    const attributes: Json[] = [
      { Name: 'sub', Value: user.id },
      { Name: 'email', Value: user.email },
      { Name: 'email_verified', Value: String(user.confirmed) },
      ...Object.entries(user.attributes).map(([Name, Value]) => ({ Name, Value })),
    ];
    return {
      Username: user.id,
      UserAttributes: attributes,
      MFAOptions: [],
      ...(user.mfa_enabled ? { PreferredMfaSetting: 'SOFTWARE_TOKEN_MFA', UserMFASettingList: ['SOFTWARE_TOKEN_MFA'] } : {}),
    };
  }

  private async globalSignOut(body: Json): Promise<Json> {
    const user = await this.userFromAccessToken(body);
    await this.revokeAllSessions(user.id);
    return {};
  }

  private async forgotPassword(body: Json, address: string): Promise<Json> {
    this.checkClient(body);
    const username = required(body, 'Username');
    this.limit(this.codeLimiter, `forgot:${username.toLowerCase()}`, 'LimitExceededException');
    this.limit(this.addressLimiter, `forgot:${address}`, 'LimitExceededException');
    const user = await this.findUser(username);
    if (user) this.checkSecretHash(str(body, 'SecretHash'), [username, user.id, user.email]);
    if (!user) return { CodeDeliveryDetails: this.codeDelivery(username.includes('@') ? username : 'user@example.com') };
    const code = await this.issueCode(user, 'reset');
    this.sendMail(user.email, 'Reset your Quorvel password', `Your password reset code is ${code}. It expires in 1 hour.`);
    return { CodeDeliveryDetails: this.codeDelivery(user.email) };
  }

  private async confirmForgotPassword(body: Json, address: string): Promise<Json> {
    this.checkClient(body);
    const username = required(body, 'Username');
    this.limit(this.codeLimiter, `reset:${username.toLowerCase()}`, 'LimitExceededException');
    this.limit(this.addressLimiter, `reset:${address}`, 'LimitExceededException');
    const code = required(body, 'ConfirmationCode');
    const password = required(body, 'Password');
    const user = await this.findUser(username);
    if (user) this.checkSecretHash(str(body, 'SecretHash'), [username, user.id, user.email]);
    if (!user) throw new CognitoError('CodeMismatchException', 'Invalid verification code provided, please try again.');
    const problem = passwordPolicyProblem(password);
    if (problem) throw new CognitoError('InvalidPasswordException', problem);
    await this.consumeCode(user, 'reset', code);
    // A reset proves control of the mailbox; it also confirms an account that never was.
    await this.storage.update('users', user.id, { password_hash: await hashPassword(password), confirmed: true, updated_at: Date.now() });
    await this.revokeAllSessions(user.id);
    return {};
  }

  private async updateUserAttributes(body: Json): Promise<Json> {
    const user = await this.userFromAccessToken(body);
    const attrs = attributesOf(body.UserAttributes);
    const next = { ...user.attributes };
    for (const [k, v] of Object.entries(attrs)) {
      if (!EDITABLE_ATTRIBUTES.has(k)) throw new CognitoError('InvalidParameterException', `Attribute ${k} cannot be changed here.`);
      next[k] = v.slice(0, 2048);
    }
    await this.storage.update('users', user.id, { attributes: next, updated_at: Date.now() });
    return { CodeDeliveryDetailsList: [] };
  }

  private async changePassword(body: Json, address: string): Promise<Json> {
    const user = await this.userFromAccessToken(body);
    this.limit(this.signInLimiter, `change:${user.id}`, 'LimitExceededException');
    this.limit(this.addressLimiter, `change:${address}`, 'LimitExceededException');
    const previous = required(body, 'PreviousPassword');
    const proposed = required(body, 'ProposedPassword');
    if (!(await verifyPassword(previous, user.password_hash))) {
      throw new CognitoError('NotAuthorizedException', 'Incorrect username or password.');
    }
    const problem = passwordPolicyProblem(proposed);
    if (problem) throw new CognitoError('InvalidPasswordException', problem);
    await this.storage.update('users', user.id, { password_hash: await hashPassword(proposed), updated_at: Date.now() });
    return {};
  }

  private async associateSoftwareToken(body: Json): Promise<Json> {
    if (body.AccessToken === undefined) {
      throw new CognitoError('InvalidParameterException', 'Enrolment needs an AccessToken.');
    }
    const user = await this.userFromAccessToken(body);
    const secret = TOTP.generateSecret(20);
    await this.storage.update('users', user.id, { pending_mfa_secret: secret, updated_at: Date.now() });
    return { SecretCode: secret };
  }

  private async verifySoftwareToken(body: Json): Promise<Json> {
    const user = await this.userFromAccessToken(body);
    const code = required(body, 'UserCode');
    this.limit(this.codeLimiter, `totp-verify:${user.id}`, 'LimitExceededException');
    const secret = user.pending_mfa_secret;
    if (!secret) throw new CognitoError('InvalidParameterException', 'No software token is being associated.');
    if (!(await this.acceptTotp(user, secret, code))) {
      throw new CognitoError('EnableSoftwareTokenMFAException', 'Code mismatch');
    }
    await this.storage.update('users', user.id, { mfa_secret: secret, pending_mfa_secret: null, updated_at: Date.now() });
    return { Status: 'SUCCESS' };
  }

  private async setUserMfaPreference(body: Json): Promise<Json> {
    const user = await this.userFromAccessToken(body);
    const settings = body.SoftwareTokenMfaSettings as Json | undefined;
    if (!settings || typeof settings !== 'object') return {};
    const enabled = settings.Enabled === true;
    if (enabled && !user.mfa_secret) {
      throw new CognitoError('InvalidParameterException', 'User has not verified software token mfa');
    }
    await this.storage.update('users', user.id, {
      mfa_enabled: enabled,
      ...(enabled ? {} : { mfa_secret: null }),
      updated_at: Date.now(),
    });
    return {};
  }

  // ---- MFA recovery (cloud API, not part of the Cognito surface) --------------------------------

  async requestMfaRecovery(email: string, address: string): Promise<void> {
    const key = email.trim().toLowerCase();
    if (!this.codeLimiter.take(`mfa-recovery:${key}`) || !this.addressLimiter.take(`mfa-recovery:${address}`)) {
      throw new CognitoError('TooManyRequestsException', 'Too many requests. Try again later.');
    }
    const user = await this.findUser(key);
    if (!user || !user.mfa_enabled) return;
    const code = await this.issueCode(user, 'mfa_recovery');
    this.sendMail(user.email, 'Remove two-factor authentication', `Your recovery code is ${code}. It expires in 15 minutes. If you did not ask for it, ignore this message.`);
  }

  /** Turns two-factor sign-in off after a mailed code and ends every session. False for any mismatch. */
  async confirmMfaRecovery(email: string, code: string, address: string): Promise<boolean> {
    const key = email.trim().toLowerCase();
    if (!this.codeLimiter.take(`mfa-recovery-confirm:${key}`) || !this.addressLimiter.take(`mfa-recovery-confirm:${address}`)) {
      throw new CognitoError('TooManyRequestsException', 'Too many requests. Try again later.');
    }
    const user = await this.findUser(key);
    if (!user) return false;
    try {
      await this.consumeCode(user, 'mfa_recovery', code);
    } catch (err) {
      if (err instanceof CognitoError) return false;
      throw err;
    }
    await this.storage.update('users', user.id, { mfa_enabled: false, mfa_secret: null, pending_mfa_secret: null, updated_at: Date.now() });
    await this.revokeAllSessions(user.id);
    return true;
  }
}
