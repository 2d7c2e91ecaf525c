// Reading (never checking) the claims of the pool's tokens: the interface only needs
// the expiry and the user name; the service verifies signatures itself.

export type TokenClaims = Record<string, unknown>;

function base64UrlDecode(part: string): string {
  const base64 = part.replace(/-/g, '+').replace(/_/g, '/');
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

// decodeTokenPayload returns the middle part's JSON object, or null when the token
// is not a readable JSON Web Token.
export function decodeTokenPayload(token: string | null | undefined): TokenClaims | null {
  if (!token) return null;
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const payload = JSON.parse(base64UrlDecode(parts[1])) as unknown;
    return payload && typeof payload === 'object' && !Array.isArray(payload) ? (payload as TokenClaims) : null;
  } catch {
    return null;
  }
}

// tokenExpiresAt gives the token's `exp` in epoch milliseconds, or null when unknown.
export function tokenExpiresAt(token: string | null | undefined): number | null {
  const exp = decodeTokenPayload(token)?.exp;
  return typeof exp === 'number' && Number.isFinite(exp) ? exp * 1000 : null;
}

// A token is renewed this long before it runs out, so a request never carries one
// that expires on the way. A token that lives less than twice as long is renewed in
// the second half of its life instead.
export const REFRESH_MARGIN_MS = 60_000;

// needsRefresh: the token cannot be read, has no expiry, or expires within the margin.
export function needsRefresh(token: string | null | undefined, now = Date.now()): boolean {
  const claims = decodeTokenPayload(token);
  const exp = claims?.exp;
  if (typeof exp !== 'number' || !Number.isFinite(exp)) return true;
  const iat = claims?.iat;
  const lifetime = typeof iat === 'number' && iat < exp ? (exp - iat) * 1000 : Infinity;
  return exp * 1000 - Math.min(REFRESH_MARGIN_MS, lifetime / 2) <= now;
}
