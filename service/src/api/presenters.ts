import { isSuspended, type DocumentRow, type FolderRow, type InvitationRow, type ShareLinkRow, type UserRow, type WorkspaceRow } from '../storage/schema.js';
import { iso } from '../util/ids.js';

export function presentWorkspace(ws: WorkspaceRow, role?: string | null): Record<string, unknown> {
  return {
    id: ws.id, name: ws.name, description: ws.description, owner_id: ws.owner_id,
    created_at: iso(ws.created_at), updated_at: iso(ws.updated_at), ...(role ? { role } : {}),
  };
}

export function presentFolder(f: FolderRow): Record<string, unknown> {
  return {
    id: f.id, workspace_id: f.workspace_id, parent_id: f.parent_id, name: f.name, icon: f.icon, color: f.color,
    position: f.position, is_expanded: f.is_expanded, created_at: iso(f.created_at), updated_at: iso(f.updated_at),
  };
}

export function presentDocument(
  d: DocumentRow,
  opts: { starred: boolean; state?: Uint8Array | null; role?: string | null },
): Record<string, unknown> {
  return {
    id: d.id, workspace_id: d.workspace_id, folder_id: d.folder_id, title: d.title, content: d.content,
    content_type: d.content_type, is_starred: opts.starred, tags: d.tags, owner_id: d.owner_id,
    created_at: iso(d.created_at), updated_at: iso(d.updated_at), last_opened_at: iso(d.last_opened_at),
    version: d.version, yjs_version: d.yjs_version,
    ...(opts.state !== undefined ? { yjs_state_b64: opts.state ? Buffer.from(opts.state).toString('base64') : null } : {}),
    ...(opts.role ? { role: opts.role } : {}),
  };
}

export function presentUser(u: UserRow): Record<string, unknown> {
  return {
    id: u.id, email: u.email, username: u.attributes.preferred_username ?? u.email, full_name: u.attributes.name ?? null,
    is_active: !isSuspended(u), is_verified: u.confirmed, is_superuser: u.is_admin, is_admin: u.is_admin,
    mfa_enabled: u.mfa_enabled, created_at: iso(u.created_at), updated_at: iso(u.updated_at),
  };
}

export function presentInvitation(inv: InvitationRow, token: string | null, kind: 'document' | 'workspace'): Record<string, unknown> {
  return {
    id: inv.id, [kind === 'document' ? 'document_id' : 'workspace_id']: inv.target_id, email: inv.email, role: inv.role,
    status: inv.status, invited_by: inv.invited_by, message: inv.message, created_at: iso(inv.created_at),
    expires_at: iso(inv.expires_at), ...(token ? { token } : {}),
  };
}

export function presentShareLink(l: ShareLinkRow, token: string): Record<string, unknown> {
  return {
    id: l.id, link_id: l.id, document_id: l.document_id, token, mode: l.mode, created_by: l.created_by,
    created_at: iso(l.created_at), expires_at: iso(l.expires_at), max_uses: l.max_uses, use_count: l.use_count,
    revoked_at: iso(l.revoked_at), is_active: l.revoked_at === null,
  };
}
