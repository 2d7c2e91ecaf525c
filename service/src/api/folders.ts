import { conflict, invalid, notFound } from '../http/errors.js';
import type { Request, Router } from '../http/router.js';
import type { FolderRow } from '../storage/schema.js';
import { DuplicateError } from '../storage/storage.js';
import { isUuid, newId } from '../util/ids.js';
import { authenticate, type ApiContext } from './context.js';
import { deleteDocumentCascade } from './documents.js';
import { presentFolder } from './presenters.js';
import { can } from './roles.js';
import { bool, int, text, uuidOrNull } from './validate.js';

function workspaceParam(req: Request): string {
  const id = req.query.get('workspace_id');
  if (!isUuid(id)) throw invalid('workspace_id', 'Query parameter workspace_id must be a UUID');
  return id.toLowerCase();
}

/** Loads a folder that belongs to the given workspace; a mismatch looks like absence. */
async function folderIn(ctx: ApiContext, id: string, workspaceId: string): Promise<FolderRow> {
  const f = await ctx.storage.get('folders', id);
  if (!f || f.workspace_id !== workspaceId) throw notFound('Folder not found');
  return f;
}

async function descendants(ctx: ApiContext, root: FolderRow): Promise<FolderRow[]> {
  const all = await ctx.storage.find('folders', { workspace_id: root.workspace_id });
  const out: FolderRow[] = [];
  const queue = [root.id];
  while (queue.length) {
    const parent = queue.shift() as string;
    for (const f of all) if (f.parent_id === parent && !out.includes(f)) { out.push(f); queue.push(f.id); }
  }
  return out;
}

export function folderRoutes(router: Router, ctx: ApiContext): void {
  router.add('POST', '/api/v1/folders', async (req) => {
    const user = await authenticate(ctx, req);
    const wsId = workspaceParam(req);
    await ctx.access.requireWorkspace(user.id, wsId, can.edit);
    const body = await req.json();
    const id = body.id === undefined || body.id === null ? newId() : body.id;
    if (!isUuid(id)) throw invalid('id', 'Input should be a valid UUID');
    const parentId = uuidOrNull(body, 'parent_id') ?? null;
    if (parentId) await folderIn(ctx, parentId, wsId).catch(() => { throw notFound('Parent folder not found'); });
    const now = Date.now();
    const folder: FolderRow = {
      id: id.toLowerCase(), workspace_id: wsId, parent_id: parentId,
      name: (text(body, 'name', { max: 255 }) ?? 'Untitled Folder').trim() || 'Untitled Folder',
      icon: text(body, 'icon', { max: 64 }) ?? '📁', color: text(body, 'color', { max: 64 }) ?? null,
      position: int(body, 'position', 0) ?? 0, is_expanded: bool(body, 'is_expanded') ?? false, created_at: now, updated_at: now,
    };
    try {
      await ctx.storage.insert('folders', folder);
    } catch (err) {
      if (err instanceof DuplicateError) throw conflict('Folder already exists');
      throw err;
    }
    return { status: 201, body: presentFolder(folder) };
  });

  router.add('GET', '/api/v1/folders/workspace/:workspaceId', async (req) => {
    const user = await authenticate(ctx, req);
    const { ws } = await ctx.access.requireWorkspace(user.id, req.params.workspaceId as string, can.view);
    const parent = req.query.get('parent_id');
    const where = parent === null ? { workspace_id: ws.id } : { workspace_id: ws.id, parent_id: parent === '' || parent === 'null' ? null : parent };
    const rows = await ctx.storage.find('folders', where, { orderBy: 'position' });
    return { status: 200, body: rows.map(presentFolder) };
  });

  router.add('GET', '/api/v1/folders/:id', async (req) => {
    const user = await authenticate(ctx, req);
    const f = await ctx.storage.get('folders', req.params.id as string);
    if (!f) throw notFound('Folder not found');
    await ctx.access.requireWorkspace(user.id, f.workspace_id, can.view).catch(() => { throw notFound('Folder not found'); });
    return { status: 200, body: presentFolder(f) };
  });

  router.add('PATCH', '/api/v1/folders/:id', async (req) => {
    const user = await authenticate(ctx, req);
    const wsId = workspaceParam(req);
    await ctx.access.requireWorkspace(user.id, wsId, can.edit);
    const folder = await folderIn(ctx, req.params.id as string, wsId);
    const body = await req.json();
    const parentId = uuidOrNull(body, 'parent_id');
    if (parentId) {
      await folderIn(ctx, parentId, wsId).catch(() => { throw notFound('Parent folder not found'); });
      const below = await descendants(ctx, folder);
      if (parentId === folder.id || below.some((f) => f.id === parentId)) throw invalid('parent_id', 'A folder cannot move into itself.');
    }
    const name = text(body, 'name', { max: 255 });
    if (name !== undefined && name.trim() === '') throw invalid('name', 'String should have at least 1 character');
    const changes: Partial<FolderRow> = {
      ...(name !== undefined ? { name: name.trim() } : {}),
      ...(body.icon !== undefined ? { icon: text(body, 'icon', { max: 64 }) ?? null } : {}),
      ...(body.color !== undefined ? { color: text(body, 'color', { max: 64 }) ?? null } : {}),
      ...(parentId !== undefined ? { parent_id: parentId } : {}),
      ...(body.position !== undefined ? { position: int(body, 'position', 0) ?? 0 } : {}),
      ...(body.is_expanded !== undefined ? { is_expanded: bool(body, 'is_expanded') ?? false } : {}),
      updated_at: Date.now(),
    };
    await ctx.storage.update('folders', folder.id, changes);
    return { status: 200, body: presentFolder({ ...folder, ...changes }) };
  });

  router.add('DELETE', '/api/v1/folders/:id', async (req) => {
    const user = await authenticate(ctx, req);
    const wsId = workspaceParam(req);
    await ctx.access.requireWorkspace(user.id, wsId, can.edit);
    const folder = await folderIn(ctx, req.params.id as string, wsId);
    const cascade = req.query.get('cascade') === 'true';
    if (cascade) {
      const all = [folder, ...(await descendants(ctx, folder))];
      for (const f of all) {
        for (const d of await ctx.storage.find('documents', { folder_id: f.id })) await deleteDocumentCascade(ctx, d.id);
        await ctx.storage.delete('folders', { id: f.id });
      }
    } else {
      // Without cascade the contents move up one level instead of disappearing.
      for (const f of await ctx.storage.find('folders', { parent_id: folder.id })) {
        await ctx.storage.update('folders', f.id, { parent_id: folder.parent_id, updated_at: Date.now() });
      }
      for (const d of await ctx.storage.find('documents', { folder_id: folder.id })) {
        await ctx.storage.update('documents', d.id, { folder_id: folder.parent_id });
      }
      await ctx.storage.delete('folders', { id: folder.id });
    }
    return { status: 204 };
  });
}
