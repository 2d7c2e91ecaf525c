import { badRequest, conflict, forbidden, HttpError, invalid, notFound } from '../http/errors.js';
import type { Router } from '../http/router.js';
import type { WorkspaceRow } from '../storage/schema.js';
import { DuplicateError } from '../storage/storage.js';
import { isUuid, newId } from '../util/ids.js';
import { authenticate, type ApiContext } from './context.js';
import { acceptInvitation, closeInvitation, createInvitation, insertMember, invitationToken, openInvitation } from './invitations.js';
import { presentInvitation, presentUser, presentWorkspace } from './presenters.js';
import { can, isRole, level, type Role } from './roles.js';
import { emailList, text } from './validate.js';
import { deleteDocumentCascade } from './documents.js';

const WORKSPACE_ROLES = new Set<Role>(['admin', 'editor', 'viewer']);

async function visibleWorkspaces(ctx: ApiContext, userId: string): Promise<{ ws: WorkspaceRow; role: Role }[]> {
  const owned = await ctx.storage.find('workspaces', { owner_id: userId });
  const memberships = await ctx.storage.find('workspace_members', { user_id: userId });
  const others = await ctx.storage.findIn('workspaces', 'id', memberships.map((m) => m.workspace_id));
  const out = new Map<string, { ws: WorkspaceRow; role: Role }>();
  for (const ws of owned) out.set(ws.id, { ws, role: 'owner' });
  for (const ws of others) {
    if (out.has(ws.id)) continue;
    const m = memberships.find((x) => x.workspace_id === ws.id);
    if (m && isRole(m.role)) out.set(ws.id, { ws, role: m.role });
  }
  return [...out.values()].sort((a, b) => a.ws.created_at - b.ws.created_at);
}

/** Reconnects the live documents of a workspace so their sockets pick up changed roles. */
async function evictWorkspace(ctx: ApiContext, workspaceId: string): Promise<void> {
  for (const d of await ctx.storage.find('documents', { workspace_id: workspaceId })) ctx.state.evict(d.id);
}

async function membersOf(ctx: ApiContext, ws: WorkspaceRow): Promise<Record<string, unknown>[]> {
  const rows = await ctx.storage.find('workspace_members', { workspace_id: ws.id }, { orderBy: 'created_at' });
  const users = await ctx.storage.findIn('users', 'id', [ws.owner_id, ...rows.map((r) => r.user_id)]);
  const byId = new Map(users.map((u) => [u.id, u]));
  const list = [{ user_id: ws.owner_id, role: 'owner', created_at: ws.created_at }, ...rows.filter((r) => r.user_id !== ws.owner_id)];
  return list.map((m) => {
    const u = byId.get(m.user_id);
    return {
      user_id: m.user_id, workspace_id: ws.id, role: m.role, email: u?.email ?? null, full_name: u?.attributes.name ?? null,
      is_active: Boolean(u), joined_at: new Date(m.created_at).toISOString(), user: u ? presentUser(u) : null,
    };
  });
}

export function workspaceRoutes(router: Router, ctx: ApiContext): void {
  router.add('GET', '/api/v1/workspaces', async (req) => {
    const user = await authenticate(ctx, req);
    return { status: 200, body: (await visibleWorkspaces(ctx, user.id)).map(({ ws, role }) => presentWorkspace(ws, role)) };
  });

  router.add('GET', '/api/v1/users/me/workspaces', async (req) => {
    const user = await authenticate(ctx, req);
    const data = (await visibleWorkspaces(ctx, user.id)).map(({ ws, role }) => presentWorkspace(ws, role));
    return { status: 200, body: { data, total: data.length } };
  });

  router.add('POST', '/api/v1/workspaces', async (req) => {
    const user = await authenticate(ctx, req);
    const body = await req.json();
    const id = body.id === undefined || body.id === null ? newId() : body.id;
    if (!isUuid(id)) throw invalid('id', 'Input should be a valid UUID');
    const name = text(body, 'name', { required: true, max: 200 }) as string;
    const now = Date.now();
    const ws: WorkspaceRow = {
      id: id.toLowerCase(), name: name.trim(), description: text(body, 'description', { max: 2000 }) ?? '',
      owner_id: user.id, created_at: now, updated_at: now,
    };
    try {
      await ctx.storage.insert('workspaces', ws);
    } catch (err) {
      if (err instanceof DuplicateError) throw conflict('Workspace already exists');
      throw err;
    }
    return { status: 201, body: presentWorkspace(ws, 'owner') };
  });

  router.add('GET', '/api/v1/workspaces/:id', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws, role } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.view);
    return { status: 200, body: presentWorkspace(ws, role) };
  });

  const update = async (req: Parameters<Parameters<Router['add']>[2]>[0]) => {
    const user = await authenticate(ctx, req);
    const { ws, role } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.manage);
    const body = await req.json();
    const name = text(body, 'name', { max: 200 });
    const description = text(body, 'description', { max: 2000, allowEmpty: true });
    if (name !== undefined && name.trim() === '') throw invalid('name', 'String should have at least 1 character');
    const changes = { ...(name !== undefined ? { name: name.trim() } : {}), ...(description !== undefined ? { description } : {}), updated_at: Date.now() };
    await ctx.storage.update('workspaces', ws.id, changes);
    return { status: 200, body: presentWorkspace({ ...ws, ...changes }, role) };
  };
  router.add('PATCH', '/api/v1/workspaces/:id', update);
  router.add('PUT', '/api/v1/workspaces/:id', update);

  router.add('DELETE', '/api/v1/workspaces/:id', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.own);
    for (const d of await ctx.storage.find('documents', { workspace_id: ws.id })) await deleteDocumentCascade(ctx, d.id);
    await ctx.storage.delete('folders', { workspace_id: ws.id });
    await ctx.storage.delete('workspace_members', { workspace_id: ws.id });
    await ctx.storage.delete('workspace_invitations', { target_id: ws.id });
    await ctx.storage.delete('workspaces', { id: ws.id });
    return { status: 204 };
  });

  router.add('GET', '/api/v1/workspaces/:id/members', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.view);
    const data = await membersOf(ctx, ws);
    return { status: 200, body: { data, total: data.length, workspace_id: ws.id } };
  });

  router.add('POST', '/api/v1/workspaces/:id/members', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws, role: myRole } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.manage);
    const body = await req.json();
    const role = body.role ?? 'editor';
    if (!isRole(role) || !WORKSPACE_ROLES.has(role)) throw invalid('role', 'Role must be admin, editor or viewer');
    if (role === 'admin' && myRole !== 'owner') throw forbidden('Only the owner can add admins.');
    let target = typeof body.user_id === 'string' ? await ctx.storage.get('users', body.user_id) : undefined;
    if (!target && typeof body.email === 'string') [target] = await ctx.storage.find('users', { email: body.email.trim().toLowerCase() });
    if (!target) throw notFound('User not found');
    if (target.id === ws.owner_id) throw conflict('The owner is already a member.');
    await insertMember(ctx, 'workspace_members', ws.id, target.id, role);
    return { status: 201, body: { user_id: target.id, workspace_id: ws.id, role } };
  });

  router.add('DELETE', '/api/v1/workspaces/:id/members/:userId', async (req) => {
    const user = await authenticate(ctx, req);
    const targetId = req.params.userId as string;
    const self = targetId === user.id;
    const { ws, role: myRole } = await ctx.access.requireWorkspace(user.id, req.params.id as string, self ? can.view : can.manage);
    if (targetId === ws.owner_id) throw badRequest('The owner cannot be removed; transfer ownership first.');
    const target = await ctx.access.workspaceRole(targetId, ws);
    if (!target) throw notFound('Member not found');
    if (!self && level(target) >= level(myRole)) throw forbidden('You cannot remove a member with the same or a higher role.');
    await ctx.storage.delete('workspace_members', { workspace_id: ws.id, user_id: targetId });
    await evictWorkspace(ctx, ws.id);
    return { status: 204 };
  });

  router.add('PATCH', '/api/v1/workspaces/:id/members/:userId/role', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws, role: myRole } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.manage);
    const body = await req.json();
    const role = body.role;
    if (!isRole(role) || !WORKSPACE_ROLES.has(role)) throw invalid('role', 'Role must be admin, editor or viewer');
    const targetId = req.params.userId as string;
    if (targetId === ws.owner_id) throw badRequest("The owner's role cannot be changed; transfer ownership instead.");
    const current = await ctx.access.workspaceRole(targetId, ws);
    if (!current) throw notFound('Member not found');
    if (myRole !== 'owner' && (role === 'admin' || current === 'admin')) throw forbidden('Only the owner can change admins.');
    await insertMember(ctx, 'workspace_members', ws.id, targetId, role);
    await evictWorkspace(ctx, ws.id);
    return { status: 200, body: { user_id: targetId, workspace_id: ws.id, role } };
  });

  router.add('POST', '/api/v1/workspaces/:id/transfer-ownership', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.own);
    const body = await req.json();
    const newOwner = text(body, 'new_owner_id', { required: true, max: 100 }) as string;
    const demoteTo = body.demote_current_owner_to ?? 'admin';
    if (!isRole(demoteTo) || !WORKSPACE_ROLES.has(demoteTo)) throw invalid('demote_current_owner_to', 'Role must be admin, editor or viewer');
    if (newOwner === user.id) throw badRequest('You already own this workspace.');
    if (!(await ctx.access.workspaceRole(newOwner, ws))) throw notFound('The new owner must be a member of the workspace.');
    await ctx.storage.update('workspaces', ws.id, { owner_id: newOwner, updated_at: Date.now() });
    await ctx.storage.delete('workspace_members', { workspace_id: ws.id, user_id: newOwner });
    await insertMember(ctx, 'workspace_members', ws.id, user.id, demoteTo);
    return { status: 200, body: { workspace_id: ws.id, owner_id: newOwner, previous_owner_role: demoteTo } };
  });

  router.add('POST', '/api/v1/workspaces/:id/invite', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws, role: myRole } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.manage);
    const body = await req.json();
    const emails = emailList(body, body.emails !== undefined ? 'emails' : 'email');
    const role = body.role ?? 'editor';
    if (!isRole(role) || !WORKSPACE_ROLES.has(role)) throw invalid('role', 'Role must be admin, editor or viewer');
    if (role === 'admin' && myRole !== 'owner') throw forbidden('Only the owner can invite admins.');
    const message = text(body, 'message', { max: 2000 }) ?? null;
    const invited: string[] = [];
    const skipped: string[] = [];
    const failed: { email: string; error: string }[] = [];
    const invitations: Record<string, unknown>[] = [];
    for (const email of emails) {
      const [existing] = await ctx.storage.find('users', { email });
      if (existing && (await ctx.access.workspaceRole(existing.id, ws))) {
        skipped.push(email);
        continue;
      }
      const { row, token } = await createInvitation(ctx, 'workspace_invitations', { targetId: ws.id, email, role, invitedBy: user.id, message });
      invited.push(email);
      invitations.push(presentInvitation(row, null, 'workspace'));
      try {
        await ctx.mailer.send({
          to: email,
          subject: `You're invited to the workspace ${ws.name}`,
          text: `${user.email} invited you to the Quorvel workspace "${ws.name}" as ${role}.${message ? `\n\n${message}` : ''}\n\nAccept: ${ctx.config.appUrl}/workspace-invite/${token}`,
        });
      } catch (err) {
        failed.push({ email, error: `Email delivery failed: ${(err as Error).message}` });
      }
    }
    return { status: 200, body: { invited, skipped, failed, invitations } };
  });

  router.add('GET', '/api/v1/workspaces/:id/invitations', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.manage);
    const rows = await ctx.storage.find('workspace_invitations', { target_id: ws.id, status: 'pending' }, { orderBy: 'created_at' });
    return {
      status: 200,
      body: rows.filter((r) => r.expires_at > Date.now()).map((r) => presentInvitation(r, invitationToken(ctx, 'workspace_invitations', r), 'workspace')),
    };
  });

  router.add('DELETE', '/api/v1/workspaces/:id/invitations/:invitationId', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws } = await ctx.access.requireWorkspace(user.id, req.params.id as string, can.manage);
    const n = await ctx.storage.delete('workspace_invitations', { id: req.params.invitationId as string, target_id: ws.id });
    if (n === 0) throw notFound('Invitation not found');
    return { status: 204 };
  });

  router.add('POST', '/api/v1/workspace-invitations/:token/accept', async (req) => {
    const user = await authenticate(ctx, req);
    const { row: inv, fresh } = await acceptInvitation(ctx, 'workspace_invitations', req.params.token as string, user);
    const ws = await ctx.storage.get('workspaces', inv.target_id);
    if (!ws) throw new HttpError(410, 'The workspace no longer exists.');
    if (fresh) {
      const current = await ctx.access.workspaceRole(user.id, ws);
      if (level(current) < level(inv.role as Role)) await insertMember(ctx, 'workspace_members', ws.id, user.id, inv.role);
    }
    const role = await ctx.access.workspaceRole(user.id, ws);
    if (!role) throw new HttpError(410, 'This invitation has already been used.');
    return { status: 200, body: { workspace_id: ws.id, workspace_name: ws.name, role, workspace: presentWorkspace(ws, role) } };
  });

  router.add('POST', '/api/v1/workspace-invitations/:token/decline', async (req) => {
    const user = await authenticate(ctx, req);
    const inv = await openInvitation(ctx, 'workspace_invitations', req.params.token as string, user);
    await closeInvitation(ctx, 'workspace_invitations', inv, 'declined');
    return { status: 200, body: { status: 'declined', workspace_id: inv.target_id } };
  });
}
