import type { DocumentRow, ShareLinkRow, WorkspaceRow } from '../storage/schema.js';
import type { Storage } from '../storage/storage.js';
import { forbidden, notFound } from '../http/errors.js';
import { isRole, LINK_MODES, strongest, type LinkMode, type Role } from './roles.js';
import { TokenMinter } from './secrets.js';

export type ShareReason = 'expired' | 'revoked' | 'max_uses_exceeded' | 'invalid_token';

export type ShareCheck = { valid: true; link: ShareLinkRow; mode: LinkMode } | { valid: false; reason: ShareReason; link?: ShareLinkRow };

/** Who may do what: roles come from the document itself and from its workspace. */
export class Access {
  constructor(private readonly storage: Storage) {}

  async workspaceRole(userId: string, ws: WorkspaceRow | string): Promise<Role | null> {
    const row = typeof ws === 'string' ? await this.storage.get('workspaces', ws) : ws;
    if (!row) return null;
    if (row.owner_id === userId) return 'owner';
    const [m] = await this.storage.find('workspace_members', { workspace_id: row.id, user_id: userId });
    return m && isRole(m.role) ? m.role : null;
  }

  async directDocumentRole(userId: string, doc: DocumentRow): Promise<Role | null> {
    if (doc.owner_id === userId) return 'owner';
    const [m] = await this.storage.find('document_members', { document_id: doc.id, user_id: userId });
    return m && isRole(m.role) ? m.role : null;
  }

  async documentRole(userId: string, doc: DocumentRow): Promise<Role | null> {
    return strongest(await this.directDocumentRole(userId, doc), await this.workspaceRole(userId, doc.workspace_id));
  }

  /** The workspace when the caller holds a role passing `allowed`; 404 when the caller cannot see it at all. */
  async requireWorkspace(userId: string, id: string, allowed: (r: Role | null) => boolean): Promise<{ ws: WorkspaceRow; role: Role }> {
    const ws = await this.storage.get('workspaces', id);
    const role = ws ? await this.workspaceRole(userId, ws) : null;
    if (!ws || !role) throw notFound('Workspace not found');
    if (!allowed(role)) throw forbidden('You do not have permission to do this in this workspace.');
    return { ws, role };
  }

  async requireDocument(userId: string, id: string, allowed: (r: Role | null) => boolean): Promise<{ doc: DocumentRow; role: Role }> {
    const doc = await this.storage.get('documents', id);
    const role = doc ? await this.documentRole(userId, doc) : null;
    if (!doc || !role) throw notFound('Document not found');
    if (!allowed(role)) throw forbidden('You do not have permission to do this with this document.');
    return { doc, role };
  }

  /** Checks a share token without counting a use. */
  async checkShareToken(token: unknown): Promise<ShareCheck> {
    if (typeof token !== 'string' || token.length < 20 || token.length > 200) return { valid: false, reason: 'invalid_token' };
    const [link] = await this.storage.find('share_links', { token_hash: TokenMinter.hash(token) });
    if (!link || !(link.mode in LINK_MODES)) return { valid: false, reason: 'invalid_token' };
    if (link.revoked_at !== null) return { valid: false, reason: 'revoked', link };
    if (link.expires_at !== null && link.expires_at <= Date.now()) return { valid: false, reason: 'expired', link };
    if (link.max_uses !== null && link.use_count > link.max_uses) return { valid: false, reason: 'max_uses_exceeded', link };
    if (!(await this.storage.get('documents', link.document_id))) return { valid: false, reason: 'invalid_token' };
    return { valid: true, link, mode: link.mode as LinkMode };
  }

  /** Checks a share token and counts one visit; a link at its limit refuses new visits. */
  async useShareToken(token: unknown): Promise<ShareCheck> {
    for (let attempt = 0; attempt < 5; attempt++) {
      const check = await this.checkShareToken(token);
      if (!check.valid) return check;
      const { link } = check;
      if (link.max_uses !== null && link.use_count >= link.max_uses) return { valid: false, reason: 'max_uses_exceeded', link };
      const counted = await this.storage.update('share_links', link.id, { use_count: link.use_count + 1 }, { use_count: link.use_count });
      if (counted) return { ...check, link: { ...link, use_count: link.use_count + 1 } };
    }
    return { valid: false, reason: 'max_uses_exceeded' };
  }
}
