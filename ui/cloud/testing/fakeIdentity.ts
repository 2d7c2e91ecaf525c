// A stand-in identity provider and token maker for the account tests: answers by
// action name and records every call it received.

export interface IdentityCall {
  action: string;
  body: Record<string, unknown>;
}

export type IdentityAnswer = Response | Promise<Response>;
export type IdentityHandler = (body: Record<string, unknown>, call: number) => IdentityAnswer;

const base64Url = (text: string) => Buffer.from(text, 'utf8').toString('base64').replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');

// An unsigned token with the given claims: the interface reads claims, it never verifies.
export function makeToken(claims: Record<string, unknown>): string {
  return `${base64Url(JSON.stringify({ alg: 'RS256', typ: 'JWT' }))}.${base64Url(JSON.stringify(claims))}.c2ln`;
}

export function tokenExpiringIn(seconds: number, extra: Record<string, unknown> = {}, now = Date.now()): string {
  const nowSeconds = Math.floor(now / 1000);
  return makeToken({ sub: 'user-1', iat: nowSeconds - 3600, exp: nowSeconds + seconds, jti: Math.random().toString(36).slice(2), ...extra });
}

export const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/x-amz-json-1.1' } });
export const identityFailure = (type: string, message?: string, status = 400) =>
  json(status, message === undefined ? { __type: type } : { __type: type, message });

export function fakeIdentity(handlers: Record<string, IdentityHandler>) {
  const calls: IdentityCall[] = [];
  const counts = new Map<string, number>();
  const fetchImpl = (async (_input: RequestInfo | URL, init: RequestInit = {}) => {
    const target = new Headers(init.headers).get('X-Amz-Target') ?? '';
    const action = target.replace('AWSCognitoIdentityProviderService.', '');
    const body = JSON.parse(String(init.body ?? '{}')) as Record<string, unknown>;
    calls.push({ action, body });
    const n = (counts.get(action) ?? 0) + 1;
    counts.set(action, n);
    const handler = handlers[action];
    if (!handler) return identityFailure('UnknownOperationException', `no handler for ${action}`);
    // Like a real fetch, an aborted request rejects even when no answer ever comes.
    const signal = init.signal;
    return Promise.race([
      handler(body, n),
      new Promise<Response>((_, reject) => {
        if (signal?.aborted) reject(new DOMException('aborted', 'AbortError'));
        signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      }),
    ]);
  }) as typeof fetch;
  const refreshCalls = () => calls.filter((c) => c.action === 'InitiateAuth' && c.body.AuthFlow === 'REFRESH_TOKEN_AUTH');
  return { fetch: fetchImpl, calls, refreshCalls };
}

export const getUserAnswer = (attributes: Record<string, string> = {}) =>
  json(200, {
    Username: 'user-1',
    UserAttributes: Object.entries({ sub: 'user-1', email: 'jane@example.com', email_verified: 'true', ...attributes }).map(([Name, Value]) => ({ Name, Value })),
  });
