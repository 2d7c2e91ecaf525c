import type { ServiceConfig } from '../config.js';
import type { IdentityService } from '../identity/cognito.js';
import type { Logger, Mailer } from '../identity/mailer.js';
import { TokenError, type TokenService } from '../identity/tokens.js';
import { HttpError } from '../http/errors.js';
import type { Request } from '../http/router.js';
import { isSuspended, type UserRow } from '../storage/schema.js';
import type { Storage } from '../storage/storage.js';
import type { DocumentState } from '../collab/documentState.js';
import type { Access } from './access.js';
import type { TokenMinter } from './secrets.js';

/** Everything a route needs, made once at start-up. */
export interface ApiContext {
  config: ServiceConfig;
  storage: Storage;
  tokens: TokenService;
  identity: IdentityService;
  mailer: Mailer;
  logger: Logger;
  access: Access;
  minter: TokenMinter;
  state: DocumentState;
  fetchImpl: typeof fetch;
}

export function bearer(req: Request): string | null {
  const h = req.headers.authorization;
  if (typeof h !== 'string') return null;
  const m = /^Bearer\s+(\S+)$/i.exec(h.trim());
  return m ? (m[1] as string) : null;
}

/** The signed-in caller, from a strictly verified ID token; 401 otherwise. */
export async function authenticate(ctx: ApiContext, req: Request): Promise<UserRow> {
  const token = bearer(req);
  if (!token) throw new HttpError(401, 'Not authenticated');
  let sub: string;
  try {
    ({ sub } = await ctx.tokens.verifyIdToken(token));
  } catch (err) {
    if (err instanceof TokenError) throw new HttpError(401, 'Could not validate credentials');
    throw err;
  }
  const user = await ctx.storage.get('users', sub);
  // A suspension revokes the sessions too; this also covers a token checked in between.
  if (!user || isSuspended(user)) throw new HttpError(401, 'Could not validate credentials');
  return user;
}
