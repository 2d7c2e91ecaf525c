import type { InvitationRow, UserRow } from '../storage/schema.js';
import { DuplicateError } from '../storage/storage.js';
import { forbidden, notFound, HttpError } from '../http/errors.js';
import { newId } from '../util/ids.js';
import type { ApiContext } from './context.js';
import { TokenMinter } from './secrets.js';

export const INVITATION_DAYS = 7;

export type InvitationTable = 'document_invitations' | 'workspace_invitations';
const KIND = { document_invitations: 'doc-invite', workspace_invitations: 'ws-invite' } as const;

/** Creates a pending invitation and answers it with its token (for the mail and for managers). */
export async function createInvitation(
  ctx: ApiContext,
  table: InvitationTable,
  fields: { targetId: string; email: string; role: string; invitedBy: string; message: string | null },
): Promise<{ row: InvitationRow; token: string }> {
  const id = newId();
  const token = ctx.minter.mint(KIND[table], id);
  const now = Date.now();
  // One pending invitation per address: a new one replaces the old.
  for (const old of await ctx.storage.find(table, { target_id: fields.targetId, email: fields.email, status: 'pending' })) {
    await ctx.storage.delete(table, { id: old.id });
  }
  const row: InvitationRow = {
    id, target_id: fields.targetId, email: fields.email, role: fields.role, token_hash: TokenMinter.hash(token),
    invited_by: fields.invitedBy, message: fields.message, status: 'pending', created_at: now,
    expires_at: now + INVITATION_DAYS * 24 * 3600_000,
  };
  await ctx.storage.insert(table, row);
  return { row, token };
}

export function invitationToken(ctx: ApiContext, table: InvitationTable, row: InvitationRow): string {
  return ctx.minter.mint(KIND[table], row.id);
}

const sameAddress = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/**
 * The pending invitation behind a token, addressed to this user; 404 / 403 / 410 otherwise.
 * With `acceptedToo`, one this user already accepted is returned as well (a repeated accept).
 */
export async function openInvitation(ctx: ApiContext, table: InvitationTable, token: string, user: UserRow, acceptedToo = false): Promise<InvitationRow> {
  if (token.length < 20 || token.length > 200) throw notFound('Invitation not found');
  const [row] = await ctx.storage.find(table, { token_hash: TokenMinter.hash(token) });
  if (!row) throw notFound('Invitation not found');
  if (!sameAddress(row.email, user.email)) throw forbidden(`This invitation was sent to a different email address.`);
  if (acceptedToo && row.status === 'accepted') return row;
  if (row.status !== 'pending') throw new HttpError(410, `This invitation has already been ${row.status}.`);
  if (row.expires_at <= Date.now()) throw new HttpError(410, 'This invitation has expired.');
  return row;
}

/**
 * Accepts once, idempotently: the first accept closes the invitation (`fresh`); a repeat by
 * the same account (a reload, a double click, a race with itself) finds it accepted and only
 * answers. A repeat never grants anything: a member removed since gets no access back.
 */
export async function acceptInvitation(ctx: ApiContext, table: InvitationTable, token: string, user: UserRow): Promise<{ row: InvitationRow; fresh: boolean }> {
  const row = await openInvitation(ctx, table, token, user, true);
  if (row.status === 'accepted') return { row, fresh: false };
  if (await ctx.storage.update(table, row.id, { status: 'accepted' }, { status: 'pending' })) return { row, fresh: true };
  const again = await openInvitation(ctx, table, token, user, true);
  if (again.status === 'accepted') return { row: again, fresh: false };
  throw new HttpError(410, 'This invitation has already been used.');
}

export async function closeInvitation(ctx: ApiContext, table: InvitationTable, row: InvitationRow, status: 'accepted' | 'declined'): Promise<void> {
  const done = await ctx.storage.update(table, row.id, { status }, { status: 'pending' });
  if (!done) throw new HttpError(410, 'This invitation has already been used.');
}

export async function insertMember(
  ctx: ApiContext,
  table: 'document_members' | 'workspace_members',
  targetId: string,
  userId: string,
  role: string,
): Promise<void> {
  const key = table === 'document_members' ? 'document_id' : 'workspace_id';
  const existing = await ctx.storage.find(table, { [key]: targetId, user_id: userId } as never);
  const current = existing[0] as { id: string } | undefined;
  if (current) {
    await ctx.storage.update(table, current.id, { role });
    return;
  }
  try {
    await ctx.storage.insert(table, { id: newId(), [key]: targetId, user_id: userId, role, created_at: Date.now() } as never);
  } catch (err) {
    if (!(err instanceof DuplicateError)) throw err;
  }
}
