import { badRequest, forbidden, HttpError, invalid, notFound } from '../http/errors.js';
import type { Router } from '../http/router.js';
import type { DocumentRow } from '../storage/schema.js';
import { newId } from '../util/ids.js';
import { authenticate, type ApiContext } from './context.js';
import { fullDocument } from './documents.js';
import { acceptInvitation, closeInvitation, createInvitation, insertMember, invitationToken, openInvitation } from './invitations.js';
import { presentInvitation, presentShareLink } from './presenters.js';
import { can, isLinkMode, isRole, level, type Role } from './roles.js';
import { TokenMinter } from './secrets.js';
import { emailList, int, isoTime, text } from './validate.js';

const GRANTABLE = new Set<Role>(['admin', 'editor', 'commenter', 'viewer']);

async function membersOf(ctx: ApiContext, doc: DocumentRow): Promise<Record<string, unknown>[]> {
  const direct = await ctx.storage.find('document_members', { document_id: doc.id }, { orderBy: 'created_at' });
  const ws = await ctx.storage.get('workspaces', doc.workspace_id);
  const wsMembers = ws ? await ctx.storage.find('workspace_members', { workspace_id: ws.id }) : [];
  const entries = new Map<string, { role: string; source: 'direct' | 'workspace'; since: number }>();
  entries.set(doc.owner_id, { role: 'owner', source: 'direct', since: doc.created_at });
  for (const m of direct) if (!entries.has(m.user_id)) entries.set(m.user_id, { role: m.role, source: 'direct', since: m.created_at });
  if (ws && !entries.has(ws.owner_id)) entries.set(ws.owner_id, { role: 'owner', source: 'workspace', since: ws.created_at });
  for (const m of wsMembers) {
    const e = entries.get(m.user_id);
    if (!e) entries.set(m.user_id, { role: m.role, source: 'workspace', since: m.created_at });
  }
  const users = await ctx.storage.findIn('users', 'id', [...entries.keys()]);
  const byId = new Map(users.map((u) => [u.id, u]));
  return [...entries].map(([userId, e]) => ({
    user_id: userId, email: byId.get(userId)?.email ?? null, full_name: byId.get(userId)?.attributes.name ?? null,
    role: e.role, access_via: e.source, is_owner: userId === doc.owner_id,
    joined_at: new Date(e.since).toISOString(),
  }));
}

function grantable(role: unknown, myRole: Role): Role {
  if (!isRole(role) || !GRANTABLE.has(role)) throw invalid('role', 'Role must be admin, editor, commenter or viewer');
  if (role === 'admin' && myRole !== 'owner') throw forbidden('Only the owner can grant the admin role.');
  return role;
}

export function sharingRoutes(router: Router, ctx: ApiContext): void {
  router.add('POST', '/api/v1/documents/:id/invite', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc, role: myRole } = await ctx.access.requireDocument(user.id, req.params.id as string, can.manage);
    const body = await req.json();
    const emails = emailList(body, 'emails');
    const role = grantable(body.role ?? 'editor', myRole);
    const message = text(body, 'message', { max: 2000, allowEmpty: true }) || null;
    const sendEmail = body.send_email !== false;
    const invited: string[] = [];
    const errors: { email: string; error: string }[] = [];
    const invitations: Record<string, unknown>[] = [];
    for (const email of emails) {
      if (email === user.email) {
        errors.push({ email, error: 'You cannot invite yourself.' });
        continue;
      }
      const { row, token } = await createInvitation(ctx, 'document_invitations', { targetId: doc.id, email, role, invitedBy: user.id, message });
      invited.push(email);
      invitations.push(presentInvitation(row, null, 'document'));
      if (!sendEmail) continue;
      try {
        await ctx.mailer.send({
          to: email,
          subject: `${user.email} shared "${doc.title}" with you`,
          text: `${user.email} invited you to "${doc.title}" as ${role}.${message ? `\n\n${message}` : ''}\n\nOpen: ${ctx.config.appUrl}/invite/${token}`,
        });
      } catch (err) {
        errors.push({ email, error: `Email delivery failed: ${(err as Error).message}` });
      }
    }
    return { status: 200, body: { invited, errors, invitations } };
  });

  router.add('GET', '/api/v1/documents/:id/members', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc, role } = await ctx.access.requireDocument(user.id, req.params.id as string, can.view);
    const members = await membersOf(ctx, doc);
    // Pending invitations carry their link, so only managers see them.
    const pending = can.manage(role)
      ? (await ctx.storage.find('document_invitations', { target_id: doc.id, status: 'pending' }, { orderBy: 'created_at' }))
          .filter((r) => r.expires_at > Date.now())
          .map((r) => presentInvitation(r, invitationToken(ctx, 'document_invitations', r), 'document'))
      : [];
    return { status: 200, body: { members, pending_invites: pending } };
  });

  router.add('GET', '/api/v1/documents/:id/my-role', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc, role } = await ctx.access.requireDocument(user.id, req.params.id as string, can.view);
    return { status: 200, body: { role, document_id: doc.id } };
  });

  router.add('POST', '/api/v1/documents/:id/members/:userId/role', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc, role: myRole } = await ctx.access.requireDocument(user.id, req.params.id as string, can.manage);
    const targetId = req.params.userId as string;
    const role = grantable((await req.json()).role, myRole);
    if (targetId === doc.owner_id) throw badRequest("The owner's role cannot be changed; transfer ownership instead.");
    const [member] = await ctx.storage.find('document_members', { document_id: doc.id, user_id: targetId });
    if (!member) throw notFound('Member not found');
    if (myRole !== 'owner' && member.role === 'admin') throw forbidden('Only the owner can change an admin.');
    await ctx.storage.update('document_members', member.id, { role });
    // Sockets carry the role they were opened with; reconnecting applies the new one.
    ctx.state.evict(doc.id);
    return { status: 200, body: { user_id: targetId, document_id: doc.id, role } };
  });

  router.add('DELETE', '/api/v1/documents/:id/members/:userId', async (req) => {
    const user = await authenticate(ctx, req);
    const targetId = req.params.userId as string;
    const self = targetId === user.id;
    const { doc, role: myRole } = await ctx.access.requireDocument(user.id, req.params.id as string, self ? can.view : can.manage);
    if (targetId === doc.owner_id) throw badRequest('The owner cannot be removed; transfer ownership first.');
    const [member] = await ctx.storage.find('document_members', { document_id: doc.id, user_id: targetId });
    if (!member) throw notFound('Member not found');
    if (!self && isRole(member.role) && level(member.role) >= level(myRole)) throw forbidden('You cannot remove a member with the same or a higher role.');
    await ctx.storage.delete('document_members', { id: member.id });
    ctx.state.evict(doc.id);
    return { status: 204 };
  });

  router.add('POST', '/api/v1/documents/:id/transfer-ownership', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.own);
    if (doc.owner_id !== user.id) throw forbidden('Only the document owner can transfer ownership.');
    const newOwner = text(await req.json(), 'new_owner_id', { required: true, max: 100 }) as string;
    if (newOwner === user.id) throw badRequest('You already own this document.');
    const target = await ctx.storage.get('users', newOwner);
    if (!target || !(await ctx.access.documentRole(newOwner, doc))) throw notFound('The new owner must already have access to the document.');
    await ctx.storage.update('documents', doc.id, { owner_id: newOwner, updated_at: Date.now() });
    await ctx.storage.delete('document_members', { document_id: doc.id, user_id: newOwner });
    await insertMember(ctx, 'document_members', doc.id, user.id, 'admin');
    return { status: 200, body: { document_id: doc.id, owner_id: newOwner } };
  });

  router.add('DELETE', '/api/v1/documents/:id/invitations/:invitationId', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.manage);
    const n = await ctx.storage.delete('document_invitations', { id: req.params.invitationId as string, target_id: doc.id });
    if (n === 0) throw notFound('Invitation not found');
    return { status: 204 };
  });

  router.add('POST', '/api/v1/documents/:id/share-links', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.manage);
    const body = await req.json();
    const mode = body.mode ?? 'view';
    if (!isLinkMode(mode)) throw invalid('mode', 'Mode must be view, comment or edit');
    const expiresAt = isoTime(body, 'expires_at') ?? null;
    if (expiresAt !== null && expiresAt <= Date.now()) throw invalid('expires_at', 'Expiry must lie in the future');
    const maxUses = int(body, 'max_uses', 1, 1_000_000) ?? null;
    const id = newId();
    const token = ctx.minter.mint('share', id);
    const row = {
      id, document_id: doc.id, token_hash: TokenMinter.hash(token), mode, created_by: user.id, created_at: Date.now(),
      expires_at: expiresAt, max_uses: maxUses, use_count: 0, revoked_at: null,
    };
    await ctx.storage.insert('share_links', row);
    return { status: 201, body: presentShareLink(row, token) };
  });

  router.add('GET', '/api/v1/documents/:id/share-links', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.manage);
    const rows = await ctx.storage.find('share_links', { document_id: doc.id }, { orderBy: 'created_at', descending: true });
    return { status: 200, body: { links: rows.map((l) => presentShareLink(l, ctx.minter.mint('share', l.id))) } };
  });

  router.add('DELETE', '/api/v1/documents/:id/share-links/:linkId', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.manage);
    const link = await ctx.storage.get('share_links', req.params.linkId as string);
    if (!link || link.document_id !== doc.id) throw notFound('Share link not found');
    if (link.revoked_at === null) await ctx.storage.update('share_links', link.id, { revoked_at: Date.now() });
    // Visitors connected through the link lose the document at once.
    ctx.state.evict(doc.id);
    return { status: 204 };
  });

  router.add('POST', '/api/v1/invitations/:token/accept', async (req) => {
    const user = await authenticate(ctx, req);
    const { row: inv, fresh } = await acceptInvitation(ctx, 'document_invitations', req.params.token as string, user);
    const doc = await ctx.storage.get('documents', inv.target_id);
    if (!doc) throw new HttpError(410, 'The document no longer exists.');
    if (fresh) {
      const current = await ctx.access.directDocumentRole(user.id, doc);
      if (level(current) < level(inv.role as Role)) await insertMember(ctx, 'document_members', doc.id, user.id, inv.role);
    }
    const role = await ctx.access.documentRole(user.id, doc);
    if (!role) throw new HttpError(410, 'This invitation has already been used.');
    return { status: 200, body: { document_id: doc.id, role, title: doc.title } };
  });

  router.add('POST', '/api/v1/invitations/:token/decline', async (req) => {
    const user = await authenticate(ctx, req);
    const inv = await openInvitation(ctx, 'document_invitations', req.params.token as string, user);
    await closeInvitation(ctx, 'document_invitations', inv, 'declined');
    return { status: 200, body: { status: 'declined', document_id: inv.target_id } };
  });

  router.add('POST', '/api/v1/share/validate', async (req) => {
    const body = await req.json();
    const check = await ctx.access.useShareToken(body.token);
    if (!check.valid) return { status: 200, body: { valid: false, document_id: null, mode: null, reason: check.reason } };
    return { status: 200, body: { valid: true, document_id: check.link.document_id, mode: check.mode, reason: null } };
  });

  router.add('POST', '/api/v1/share/content', async (req) => {
    const body = await req.json();
    const check = await ctx.access.checkShareToken(body.token);
    if (!check.valid) throw new HttpError(check.reason === 'invalid_token' ? 404 : 410, check.reason);
    const doc = await ctx.storage.get('documents', check.link.document_id);
    if (!doc) throw notFound('Document not found');
    const full = await fullDocument(ctx, doc, null);
    return { status: 200, body: { ...full, mode: check.mode, owner_id: undefined } };
  });
}

