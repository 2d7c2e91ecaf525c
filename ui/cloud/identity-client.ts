// Requests to the identity provider's JSON API (a Cognito user pool, or our own
// service's endpoint that speaks the same protocol) and the fixed texts its errors
// are shown with.

export const IDENTITY_TIMEOUT_MS = 15_000;

export const IDENTITY_MESSAGES: Record<string, string> = {
  UsernameExistsException: 'An account with this username already exists.',
  InvalidParameterException: 'Please check your input and try again.',
  InvalidPasswordException: 'Password does not meet the requirements. Use at least 8 characters with uppercase, lowercase, numbers, and symbols.',
  CodeMismatchException: 'Invalid verification code. Please check and try again.',
  ExpiredCodeException: 'Verification code has expired. Please request a new one.',
  NotAuthorizedException: 'Incorrect email or password.',
  UserNotFoundException: 'No account found with this email.',
  UserNotConfirmedException: 'Please verify your email before logging in.',
  TooManyRequestsException: 'Too many attempts. Please wait a moment and try again.',
  LimitExceededException: 'Too many attempts. Please wait a moment and try again.',
};

export const TIMEOUT_TEXT = 'Request timed out. Please check your connection and try again.';
export const UNREACHABLE_TEXT = 'Unable to connect to the authentication service. Please check your internet connection.';
export const INVALID_RESPONSE_TEXT = 'Received an invalid response from the authentication service.';
export const FALLBACK_TEXT = 'Authentication request failed. Please try again.';

// Codes of failures that say nothing about the account: the answer never arrived.
export const TIMEOUT_CODE = 'TimeoutError';
export const NETWORK_CODE = 'NetworkError';

export class IdentityError extends Error {
  readonly code: string;
  readonly cognitoMessage: string | undefined;
  constructor(message: string, code: string, cognitoMessage?: string) {
    super(message);
    this.code = code;
    this.name = code;
    this.cognitoMessage = cognitoMessage;
  }
  // True when the provider was never heard (timeout, lost network): the session stands.
  get isTransport(): boolean {
    return this.code === TIMEOUT_CODE || this.code === NETWORK_CODE;
  }
}

export function isIdentityError(error: unknown): error is IdentityError {
  return error instanceof IdentityError;
}

export function isTransportFailure(error: unknown): boolean {
  return error instanceof IdentityError && error.isTransport;
}

// secretHash is Base64(HMAC-SHA-256(clientSecret, userName + clientId)).
export async function secretHash(userName: string, clientId: string, clientSecret: string): Promise<string> {
  const encoder = new TextEncoder();
  const key = await crypto.subtle.importKey('raw', encoder.encode(clientSecret), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
  const mac = new Uint8Array(await crypto.subtle.sign('HMAC', key, encoder.encode(userName + clientId)));
  let binary = '';
  for (const byte of mac) binary += String.fromCharCode(byte);
  return btoa(binary);
}

export interface IdentityClientOptions {
  endpoint: string;
  fetch?: typeof fetch;
  timeoutMs?: number;
}

export class IdentityClient {
  private readonly fetchImpl: typeof fetch;
  endpoint: string;
  timeoutMs: number;

  constructor(options: IdentityClientOptions) {
    this.endpoint = options.endpoint;
    this.fetchImpl = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.timeoutMs = options.timeoutMs ?? IDENTITY_TIMEOUT_MS;
  }

  // call posts one action and returns its JSON answer, or throws an IdentityError.
  async call<T = Record<string, unknown>>(action: string, body: Record<string, unknown>): Promise<T> {
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, this.timeoutMs);
    let response: Response;
    let text: string;
    try {
      response = await this.fetchImpl(this.endpoint, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': `AWSCognitoIdentityProviderService.${action}` },
        body: JSON.stringify(body),
        signal: controller.signal,
      });
      text = await response.text();
    } catch {
      throw timedOut ? new IdentityError(TIMEOUT_TEXT, TIMEOUT_CODE) : new IdentityError(UNREACHABLE_TEXT, NETWORK_CODE);
    } finally {
      clearTimeout(timer);
    }
    let data: Record<string, unknown>;
    try {
      data = (text ? JSON.parse(text) : {}) as Record<string, unknown>;
      if (!data || typeof data !== 'object') throw new TypeError('not an object');
    } catch {
      throw new IdentityError(INVALID_RESPONSE_TEXT, 'InvalidResponse');
    }
    if (!response.ok) {
      const rawType = typeof data.__type === 'string' ? data.__type : typeof data.code === 'string' ? data.code : 'UnknownError';
      const type = rawType.slice(rawType.lastIndexOf('#') + 1);
      const providerMessage = typeof data.message === 'string' ? data.message : typeof data.Message === 'string' ? data.Message : undefined;
      console.warn(`[Cognito ${action}] ${type}: ${providerMessage ?? ''}`);
      throw new IdentityError(IDENTITY_MESSAGES[type] ?? providerMessage ?? FALLBACK_TEXT, type, providerMessage);
    }
    return data as T;
  }
}
