import { createLocalJWKSet, jwtVerify, SignJWT, type JWTPayload } from 'jose';
import type { ServiceConfig } from '../config.js';
import type { Storage } from '../storage/storage.js';
import type { UserRow } from '../storage/schema.js';
import { newId } from '../util/ids.js';
import type { SigningKeys } from './keys.js';

export interface VerifiedToken {
  sub: string;
  sessionId: string;
  claims: JWTPayload;
}

export class TokenError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'TokenError';
  }
}

/** Signs the pool's tokens and checks them strictly: RS256 only, our issuer and client, the right use, unexpired, session alive. */
export class TokenService {
  private readonly jwks: ReturnType<typeof createLocalJWKSet>;

  constructor(
    private readonly config: ServiceConfig,
    private readonly keys: SigningKeys,
    private readonly storage: Storage,
  ) {
    this.jwks = createLocalJWKSet({ keys: [keys.publicJwk] });
  }

  jwksDocument(): { keys: unknown[] } {
    return { keys: [this.keys.publicJwk] };
  }

  async issue(user: UserRow, sessionId: string, authTime: number): Promise<{ idToken: string; accessToken: string }> {
    const now = Math.floor(Date.now() / 1000);
    const attrs = user.attributes;
    const idClaims: JWTPayload = {
      sub: user.id,
      email: user.email,
      email_verified: user.confirmed,
      'cognito:username': user.id,
      token_use: 'id',
      auth_time: authTime,
      origin_jti: sessionId,
    };
    for (const k of ['name', 'given_name', 'family_name', 'preferred_username'] as const) {
      if (attrs[k]) idClaims[k] = attrs[k];
    }
    const sign = (claims: JWTPayload, seconds: number, audience?: string) => {
      let jwt = new SignJWT(claims)
        .setProtectedHeader({ alg: 'RS256', kid: this.keys.kid, typ: 'JWT' })
        .setIssuer(this.config.issuer)
        .setIssuedAt(now)
        .setExpirationTime(now + seconds)
        .setJti(newId());
      if (audience) jwt = jwt.setAudience(audience);
      return jwt.sign(this.keys.privateKey);
    };
    const idToken = await sign(idClaims, this.config.idTokenSeconds, this.config.clientId);
    const accessToken = await sign(
      {
        sub: user.id,
        client_id: this.config.clientId,
        token_use: 'access',
        scope: 'aws.cognito.signin.user.admin',
        auth_time: authTime,
        username: user.id,
        origin_jti: sessionId,
      },
      this.config.accessTokenSeconds,
    );
    return { idToken, accessToken };
  }

  private async verify(token: string, use: 'id' | 'access'): Promise<VerifiedToken> {
    let payload: JWTPayload;
    try {
      ({ payload } = await jwtVerify(token, this.jwks, {
        algorithms: ['RS256'],
        issuer: this.config.issuer,
        ...(use === 'id' ? { audience: this.config.clientId } : {}),
        requiredClaims: ['exp', 'iat', 'sub'],
      }));
    } catch (err) {
      throw new TokenError(`Invalid token: ${(err as { code?: string }).code ?? 'unverifiable'}`);
    }
    if (payload.token_use !== use) throw new TokenError(`Invalid token: not an ${use} token`);
    if (use === 'access' && payload.client_id !== this.config.clientId) throw new TokenError('Invalid token: wrong client');
    const sessionId = payload.origin_jti;
    if (typeof sessionId !== 'string') throw new TokenError('Invalid token: no session');
    const session = await this.storage.get('sessions', sessionId);
    if (!session || session.revoked_at !== null || session.user_id !== payload.sub) {
      throw new TokenError('Access Token has been revoked');
    }
    return { sub: String(payload.sub), sessionId, claims: payload };
  }

  verifyIdToken(token: string): Promise<VerifiedToken> {
    return this.verify(token, 'id');
  }

  verifyAccessToken(token: string): Promise<VerifiedToken> {
    return this.verify(token, 'access');
  }
}
