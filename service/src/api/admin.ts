import { badRequest, forbidden, notFound } from '../http/errors.js';
import type { Request, Router } from '../http/router.js';
import { isSuspended, type UserRow } from '../storage/schema.js';
import { iso } from '../util/ids.js';
import { authenticate, type ApiContext } from './context.js';
import { presentUser } from './presenters.js';

const PAGE_LIMIT = 200;

export function presentAdminUser(u: UserRow): Record<string, unknown> {
  return { ...presentUser(u), suspended_at: iso(u.suspended_at) };
}

/** Administration of the registered accounts, for callers the service marks as administrators. */
export function adminRoutes(router: Router, ctx: ApiContext): void {
  const requireAdmin = async (req: Request): Promise<UserRow> => {
    const caller = await authenticate(ctx, req);
    if (!caller.is_admin) throw forbidden('Administrator rights are required.');
    return caller;
  };

  const target = async (req: Request): Promise<UserRow> => {
    const user = await ctx.storage.get('users', req.params.id ?? '');
    if (!user) throw notFound('User not found');
    return user;
  };

  // Newest accounts first; `q` matches a part of the e-mail address or the name.
  router.add('GET', '/api/v1/admin/users', async (req) => {
    await requireAdmin(req);
    const q = (req.query.get('q') ?? '').trim().toLowerCase().slice(0, 254);
    const asked = Number(req.query.get('limit') ?? 50);
    const limit = Number.isFinite(asked) ? Math.min(PAGE_LIMIT, Math.max(1, Math.floor(asked))) : 50;
    const all = await ctx.storage.find('users', {}, { orderBy: 'created_at', descending: true });
    const hits = q ? all.filter((u) => u.email.toLowerCase().includes(q) || (u.attributes.name ?? '').toLowerCase().includes(q)) : all;
    return { status: 200, body: { users: hits.slice(0, limit).map(presentAdminUser), total: hits.length } };
  });

  // Suspending ends every session of the account at once (its tokens stop working,
  // its live connections close); sign-in and refresh are refused until reactivated.
  router.add('POST', '/api/v1/admin/users/:id/suspend', async (req) => {
    const admin = await requireAdmin(req);
    const user = await target(req);
    if (user.id === admin.id) throw badRequest('You cannot suspend your own account.');
    if (!isSuspended(user)) {
      const now = Date.now();
      await ctx.storage.update('users', user.id, { suspended_at: now, updated_at: now });
      await ctx.identity.revokeAllSessions(user.id);
      ctx.logger.info(`[admin] ${admin.id} suspended ${user.id}`);
    }
    return { status: 200, body: presentAdminUser((await ctx.storage.get('users', user.id)) as UserRow) };
  });

  router.add('POST', '/api/v1/admin/users/:id/reactivate', async (req) => {
    const admin = await requireAdmin(req);
    const user = await target(req);
    if (isSuspended(user)) {
      await ctx.storage.update('users', user.id, { suspended_at: null, updated_at: Date.now() });
      ctx.logger.info(`[admin] ${admin.id} reactivated ${user.id}`);
    }
    return { status: 200, body: presentAdminUser((await ctx.storage.get('users', user.id)) as UserRow) };
  });
}
