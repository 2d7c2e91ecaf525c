import * as Y from 'yjs';
import { conflict, HttpError, invalid, notFound } from '../http/errors.js';
import type { Request, Router } from '../http/router.js';
import type { DocumentRow, UserRow } from '../storage/schema.js';
import { DuplicateError } from '../storage/storage.js';
import { isUuid, newId } from '../util/ids.js';
import { authenticate, type ApiContext } from './context.js';
import { presentDocument } from './presenters.js';
import { can, type Role } from './roles.js';
import { base64, bool, int, isoTime, tags, text, uuidOrNull } from './validate.js';

export const MAX_STATE_BYTES = 20 * 1024 * 1024;
const MAX_TITLE = 255;
const MAX_CONTENT = 10 * 1024 * 1024;
const BACKUPS_KEPT = 50;

export async function deleteDocumentCascade(ctx: ApiContext, id: string): Promise<void> {
  ctx.state.evict(id);
  for (const table of ['document_members', 'document_stars', 'share_links', 'snapshots', 'update_log'] as const) {
    await ctx.storage.delete(table, { document_id: id });
  }
  await ctx.storage.delete('document_invitations', { target_id: id });
  await ctx.storage.delete('documents', { id });
}

async function starred(ctx: ApiContext, userId: string, docId: string): Promise<boolean> {
  return (await ctx.storage.get('document_stars', `${docId}:${userId}`)) !== undefined;
}

async function setStar(ctx: ApiContext, userId: string, docId: string, on: boolean): Promise<void> {
  if (!on) {
    await ctx.storage.delete('document_stars', { id: `${docId}:${userId}` });
    return;
  }
  try {
    await ctx.storage.insert('document_stars', { id: `${docId}:${userId}`, document_id: docId, user_id: userId });
  } catch (err) {
    if (!(err instanceof DuplicateError)) throw err;
  }
}

/** The full service document with the live CRDT state. */
export async function fullDocument(ctx: ApiContext, row: DocumentRow, userId: string | null, role?: Role | null): Promise<Record<string, unknown>> {
  const doc = await ctx.state.settle(row);
  const state = await ctx.state.currentState(doc);
  return presentDocument(doc, { starred: userId ? await starred(ctx, userId, doc.id) : false, state, role: role ?? null });
}

async function listed(ctx: ApiContext, userId: string, docs: DocumentRow[]): Promise<Record<string, unknown>[]> {
  const stars = new Set((await ctx.storage.find('document_stars', { user_id: userId })).map((s) => s.document_id));
  return docs.sort((a, b) => b.updated_at - a.updated_at).map((d) => presentDocument(d, { starred: stars.has(d.id) }));
}

function bareId(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const v = value.startsWith('doc_') ? value.slice(4) : value;
  return isUuid(v) ? v.toLowerCase() : null;
}

interface DocumentFields {
  title?: string;
  content?: string;
  content_type?: string;
  folder_id?: string | null;
  tags?: string[];
  is_starred?: boolean;
  state?: Uint8Array;
}

function readFields(body: Record<string, unknown>): DocumentFields {
  const title = text(body, 'title', { max: 10_000, allowEmpty: true });
  return {
    title: title === undefined ? undefined : title.slice(0, MAX_TITLE),
    content: text(body, 'content', { max: MAX_CONTENT, allowEmpty: true }),
    content_type: text(body, 'content_type', { max: 50 }),
    folder_id: uuidOrNull(body, 'folder_id'),
    tags: tags(body, 'tags'),
    is_starred: bool(body, 'is_starred'),
    state: base64(body, 'yjs_state_b64', MAX_STATE_BYTES),
  };
}

async function checkFolder(ctx: ApiContext, workspaceId: string, folderId: string | null | undefined): Promise<void> {
  if (!folderId) return;
  const f = await ctx.storage.get('folders', folderId);
  if (!f || f.workspace_id !== workspaceId) throw notFound('Folder not found');
}

function checkState(state: Uint8Array | undefined): void {
  if (!state) return;
  try {
    const probe = new Y.Doc();
    Y.applyUpdate(probe, state);
    probe.destroy();
  } catch {
    throw invalid('yjs_state_b64', 'Not a valid Yjs update');
  }
}

/** True when applying `stored` to `pushed` would change it. */
export function lacksStoredChanges(pushed: Uint8Array, stored: Uint8Array): boolean {
  const probe = new Y.Doc({ guid: 'probe' });
  try {
    Y.applyUpdate(probe, pushed);
    const before = Y.encodeStateAsUpdate(probe);
    Y.applyUpdate(probe, stored);
    return !Buffer.from(before).equals(Buffer.from(Y.encodeStateAsUpdate(probe)));
  } finally {
    probe.destroy();
  }
}

export async function createDocument(ctx: ApiContext, user: UserRow, workspaceId: string, id: string, f: DocumentFields): Promise<DocumentRow> {
  await ctx.access.requireWorkspace(user.id, workspaceId, can.edit);
  await checkFolder(ctx, workspaceId, f.folder_id);
  checkState(f.state);
  const now = Date.now();
  const doc: DocumentRow = {
    id, workspace_id: workspaceId, folder_id: f.folder_id ?? null, title: f.title ?? 'Untitled', content: f.content ?? '',
    content_type: f.content_type ?? 'markdown', tags: f.tags ?? [], owner_id: user.id, created_at: now, updated_at: now,
    last_opened_at: null, version: 1, yjs_version: f.state ? 1 : 0, yjs_state: f.state ?? null,
  };
  try {
    await ctx.storage.insert('documents', doc);
  } catch (err) {
    if (err instanceof DuplicateError) throw conflict('Document already exists');
    throw err;
  }
  if (f.is_starred) await setStar(ctx, user.id, id, true);
  return doc;
}

/**
 * Applies an update to a document the caller may edit. With a guard (either expected
 * version) and a state, an update whose state misses stored changes is refused whole
 * (409); otherwise the CRDT state merges and the metadata is last-write-wins.
 */
export async function updateDocument(
  ctx: ApiContext,
  user: UserRow,
  id: string,
  f: DocumentFields,
  guard: { expectedYjsVersion?: number; expectedVersion?: number },
): Promise<DocumentRow> {
  const onlyStar = f.is_starred !== undefined && Object.entries(f).every(([k, v]) => k === 'is_starred' || v === undefined);
  const { doc } = await ctx.access.requireDocument(user.id, id, onlyStar ? can.view : can.edit);
  await checkFolder(ctx, doc.workspace_id, f.folder_id);
  checkState(f.state);
  // Version numbers rise with every live store and backup, so they cannot tell a stale
  // copy from a current one. A guarded push is stale exactly when the service holds
  // changes (insertions or deletions) its state lacks: its Markdown would then not
  // describe the merged document, so nothing of it is applied.
  const guarded = guard.expectedYjsVersion !== undefined || guard.expectedVersion !== undefined;
  if (guarded && f.state) {
    const settled = await ctx.state.settle(doc);
    const stored = await ctx.state.currentState(settled);
    if (stored && lacksStoredChanges(f.state, stored)) {
      throw new HttpError(409, `Version conflict: the document at the service (yjs_version ${settled.yjs_version}) holds changes this update lacks; pull and merge first.`);
    }
  }
  if (f.is_starred !== undefined) await setStar(ctx, user.id, id, f.is_starred);
  if (onlyStar) return doc;
  let current = doc;
  if (f.state) {
    const merged = await ctx.state.merge(id, f.state);
    if (!merged.row) throw notFound('Document not found');
    current = merged.row;
  }
  const fields: Partial<DocumentRow> = {
    ...(f.title !== undefined ? { title: f.title } : {}),
    ...(f.content !== undefined ? { content: f.content } : {}),
    ...(f.content_type !== undefined ? { content_type: f.content_type } : {}),
    ...(f.folder_id !== undefined ? { folder_id: f.folder_id } : {}),
    ...(f.tags !== undefined ? { tags: f.tags } : {}),
  };
  // Compare-and-set on `version` so concurrent updates each count once.
  for (let attempt = 0; attempt < 10; attempt++) {
    const changes = { ...fields, version: current.version + 1, updated_at: Date.now() };
    if (await ctx.storage.update('documents', id, changes, { version: current.version })) return { ...current, ...changes };
    const fresh = await ctx.storage.get('documents', id);
    if (!fresh) throw notFound('Document not found');
    current = fresh;
  }
  throw new HttpError(409, 'The document is changing too fast; try again.');
}

export function documentRoutes(router: Router, ctx: ApiContext): void {
  router.add('GET', '/api/v1/documents/workspace/:workspaceId', async (req) => {
    const user = await authenticate(ctx, req);
    const wsId = req.params.workspaceId as string;
    const role = await ctx.access.workspaceRole(user.id, wsId);
    if (role) return { status: 200, body: await listed(ctx, user.id, await ctx.storage.find('documents', { workspace_id: wsId })) };
    // Outside the workspace, only documents shared directly are listed.
    const memberships = await ctx.storage.find('document_members', { user_id: user.id });
    const docs = (await ctx.storage.findIn('documents', 'id', memberships.map((m) => m.document_id))).filter((d) => d.workspace_id === wsId);
    if (docs.length === 0) throw notFound('Workspace not found');
    return { status: 200, body: await listed(ctx, user.id, docs) };
  });

  router.add('GET', '/api/v1/documents/shared-with-me', async (req) => {
    const user = await authenticate(ctx, req);
    const memberships = await ctx.storage.find('document_members', { user_id: user.id });
    const docs = (await ctx.storage.findIn('documents', 'id', memberships.map((m) => m.document_id))).filter((d) => d.owner_id !== user.id);
    const roles = new Map(memberships.map((m) => [m.document_id, m.role]));
    const body = (await listed(ctx, user.id, docs)).map((d) => ({ ...d, role: roles.get(String(d.id)) }));
    return { status: 200, body };
  });

  router.add('POST', '/api/v1/documents', async (req) => {
    const user = await authenticate(ctx, req);
    const body = await req.json();
    const wsId = req.query.get('workspace_id') ?? (typeof body.workspace_id === 'string' ? body.workspace_id : null);
    if (!isUuid(wsId)) throw invalid('workspace_id', 'workspace_id must be a UUID');
    const id = body.id === undefined || body.id === null ? newId() : bareId(body.id);
    if (!id) throw invalid('id', 'Input should be a valid UUID');
    const doc = await createDocument(ctx, user, wsId.toLowerCase(), id, readFields(body));
    return { status: 201, body: await fullDocument(ctx, doc, user.id, 'owner') };
  });

  router.add('POST', '/api/v1/documents/batch', async (req) => {
    const started = Date.now();
    const user = await authenticate(ctx, req);
    const body = await req.json();
    const wsId = body.workspace_id;
    if (!isUuid(wsId)) throw invalid('workspace_id', 'workspace_id must be a UUID');
    const ops = body.operations;
    if (!Array.isArray(ops) || ops.length > 500) throw invalid('operations', 'Provide a list of at most 500 operations');
    const atomic = body.atomic === true;
    const results: Record<string, unknown>[] = [];
    for (const raw of ops) {
      const op = (raw ?? {}) as Record<string, unknown>;
      const clientId = typeof op.client_id === 'string' ? op.client_id : null;
      const result = await runBatchOperation(ctx, user, wsId.toLowerCase(), op);
      results.push({ client_id: clientId, ...result });
      // Atomic batches stop at the first failure; what ran before stays (each merge is itself safe to keep).
      if (atomic && result.status !== 'success') break;
    }
    const successful = results.filter((r) => r.status === 'success').length;
    return {
      status: 200,
      body: { total: ops.length, successful, failed: results.length - successful, processing_time_ms: Date.now() - started, results },
    };
  });

  router.add('GET', '/api/v1/documents/:id', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc, role } = await ctx.access.requireDocument(user.id, req.params.id as string, can.view);
    await ctx.storage.update('documents', doc.id, { last_opened_at: Date.now() });
    return { status: 200, body: await fullDocument(ctx, doc, user.id, role) };
  });

  const patch = async (req: Request) => {
    const user = await authenticate(ctx, req);
    const body = await req.json();
    const expectedYjsVersion = int(body, 'expected_yjs_version');
    const doc = await updateDocument(ctx, user, req.params.id as string, readFields(body), { expectedYjsVersion });
    return { status: 200, body: await fullDocument(ctx, doc, user.id) };
  };
  router.add('PATCH', '/api/v1/documents/:id', patch);
  router.add('PUT', '/api/v1/documents/:id', patch);

  router.add('DELETE', '/api/v1/documents/:id', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.manage);
    await deleteDocumentCascade(ctx, doc.id);
    return { status: 204 };
  });

  router.add('POST', '/api/v1/documents/:id/star', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.view);
    await setStar(ctx, user.id, doc.id, true);
    return { status: 200, body: { document_id: doc.id, is_starred: true } };
  });

  router.add('DELETE', '/api/v1/documents/:id/star', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.view);
    await setStar(ctx, user.id, doc.id, false);
    return { status: 200, body: { document_id: doc.id, is_starred: false } };
  });

  router.add('POST', '/api/v1/documents/:id/snapshot', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.edit);
    const body = await req.json();
    const state = base64(body, 'yjs_state', MAX_STATE_BYTES);
    if (!state) throw invalid('yjs_state', 'Field required');
    checkState(state);
    const html = text(body, 'html', { max: MAX_CONTENT, allowEmpty: true }) ?? null;
    isoTime(body, 'updated_at');
    const merged = await ctx.state.merge(doc.id, state);
    const snap = await storeSnapshot(ctx, doc.id, user.id, 'backup', null, state, html);
    await pruneBackups(ctx, doc.id);
    return { status: 200, body: { id: snap, document_id: doc.id, yjs_version: merged.row?.yjs_version ?? doc.yjs_version } };
  });

  router.add('POST', '/api/v1/documents/:id/snapshots', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.edit);
    const body = await req.json();
    const state = base64(body, 'yjs_state_base64', MAX_STATE_BYTES);
    if (!state) throw invalid('yjs_state_base64', 'Field required');
    checkState(state);
    const kind = text(body, 'type', { max: 20 }) ?? 'manual';
    if (!['auto', 'manual', 'backup'].includes(kind)) throw invalid('type', 'Type must be auto or manual');
    const merged = await ctx.state.merge(doc.id, state);
    const id = await storeSnapshot(ctx, doc.id, user.id, kind, text(body, 'note', { max: 2000 }) ?? null, state,
      text(body, 'html_preview', { max: MAX_CONTENT, allowEmpty: true }) ?? null);
    return { status: 201, body: { id, document_id: doc.id, type: kind, yjs_version: merged.row?.yjs_version ?? doc.yjs_version } };
  });

  router.add('GET', '/api/v1/documents/:id/snapshots', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.view);
    const rows = await ctx.storage.find('snapshots', { document_id: doc.id }, { orderBy: 'created_at', descending: true });
    return {
      status: 200,
      body: rows.map((s) => ({ id: s.id, document_id: s.document_id, type: s.kind, note: s.note, created_by: s.created_by, created_at: new Date(s.created_at).toISOString(), size: s.yjs_state.length })),
    };
  });

  router.add('GET', '/api/v1/documents/:id/snapshots/:snapshotId', async (req) => {
    const user = await authenticate(ctx, req);
    const { doc } = await ctx.access.requireDocument(user.id, req.params.id as string, can.view);
    const s = await ctx.storage.get('snapshots', req.params.snapshotId as string);
    if (!s || s.document_id !== doc.id) throw notFound('Snapshot not found');
    return {
      status: 200,
      body: { id: s.id, document_id: s.document_id, type: s.kind, note: s.note, html_preview: s.html, created_by: s.created_by,
        created_at: new Date(s.created_at).toISOString(), yjs_state_base64: Buffer.from(s.yjs_state).toString('base64') },
    };
  });
}

async function storeSnapshot(ctx: ApiContext, docId: string, userId: string, kind: string, note: string | null, state: Uint8Array, html: string | null): Promise<string> {
  const id = newId();
  await ctx.storage.insert('snapshots', { id, document_id: docId, kind, note, yjs_state: state, html, created_by: userId, created_at: Date.now() });
  return id;
}

async function pruneBackups(ctx: ApiContext, docId: string): Promise<void> {
  const backups = await ctx.storage.find('snapshots', { document_id: docId, kind: 'backup' }, { orderBy: 'created_at', descending: true });
  for (const old of backups.slice(BACKUPS_KEPT)) await ctx.storage.delete('snapshots', { id: old.id });
}

async function runBatchOperation(ctx: ApiContext, user: UserRow, wsId: string, op: Record<string, unknown>): Promise<Record<string, unknown>> {
  try {
    const data = (typeof op.data === 'object' && op.data !== null ? op.data : {}) as Record<string, unknown>;
    const fields = readFields(data);
    if (op.operation === 'create') {
      const id = bareId(data.id) ?? bareId(op.document_id);
      if (!id) return { status: 'error', document_id: null, error: 'A create needs a UUID document id.' };
      const existing = await ctx.storage.get('documents', id);
      const doc = existing
        ? await updateDocument(ctx, user, id, fields, {})
        : await createDocument(ctx, user, wsId, id, fields);
      return { status: 'success', document_id: doc.id, version: doc.version, yjs_version: doc.yjs_version };
    }
    if (op.operation === 'update') {
      const id = bareId(op.document_id);
      if (!id) return { status: 'error', document_id: null, error: 'An update needs the service document id.' };
      const expected = typeof op.expected_version === 'number' ? op.expected_version : undefined;
      const doc = await updateDocument(ctx, user, id, fields, { expectedVersion: expected });
      return { status: 'success', document_id: doc.id, version: doc.version, yjs_version: doc.yjs_version };
    }
    return { status: 'error', document_id: null, error: 'Unknown operation; use create or update.' };
  } catch (err) {
    if (err instanceof HttpError && err.status === 409 && String(err.detail).startsWith('Version conflict')) {
      const current = await ctx.storage.get('documents', String(bareId(op.document_id)));
      return {
        status: 'conflict', document_id: current?.id ?? null, version: current?.version, error: err.message,
        conflict_data: current ? { server_version: current.version, server_updated_at: new Date(current.updated_at).toISOString() } : null,
      };
    }
    if (err instanceof HttpError) return { status: 'error', document_id: null, error: err.message };
    throw err;
  }
}

