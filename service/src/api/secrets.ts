import { createHmac, randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { sha256 } from '../util/ids.js';

/**
 * Mints bearer tokens for share links and invitations as HMAC(server secret, kind:id):
 * 256 bits from the CSPRNG-made secret, so the database keeps only their hashes while a
 * manager can still be shown a link again. Leaking the database alone reveals no token.
 */
export class TokenMinter {
  constructor(private readonly secret: Buffer) {}

  static fromDataDir(dataDir: string): TokenMinter {
    mkdirSync(dataDir, { recursive: true });
    const path = join(dataDir, 'link-secret');
    if (!existsSync(path)) writeFileSync(path, randomBytes(32).toString('base64'), { mode: 0o600 });
    chmodSync(path, 0o600);
    return new TokenMinter(Buffer.from(readFileSync(path, 'utf8'), 'base64'));
  }

  mint(kind: 'share' | 'doc-invite' | 'ws-invite', id: string): string {
    return createHmac('sha256', this.secret).update(`${kind}:${id}`).digest('base64url');
  }

  static hash(token: string): string {
    return sha256(token);
  }
}
