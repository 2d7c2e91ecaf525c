import { randomUUID } from 'node:crypto';
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';

const b64 = (d: Y.Doc) => Buffer.from(Y.encodeStateAsUpdate(d)).toString('base64');
const textFrom = (s: string) => {
  const d = new Y.Doc();
  Y.applyUpdate(d, Buffer.from(s, 'base64'));
  return d.getText('t').toString();
};

describe('HTTP API', () => {
  let run: Running;
  let ann: TestUser;
  let bob: TestUser;
  let wsId: string;

  beforeAll(async () => {
    run = await startService({ adminEmails: ['ann@example.com'] });
    ann = await makeUser(run, 'ann@example.com');
    bob = await makeUser(run, 'bob@example.com');
    wsId = randomUUID();
  });
  afterAll(async () => {
    await run.stop();
  });

  it('describes the caller with is_admin', async () => {
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', ann.idToken)).body).toMatchObject({ email: 'ann@example.com', is_admin: true, is_verified: true, id: ann.sub });
    expect((await api(run.apiUrl, 'GET', '/api/v1/auth/me', bob.idToken)).body.is_admin).toBe(false);
  });

  it('creates workspaces under the client UUID, refuses duplicates and validates with 422 lists', async () => {
    const created = await api(run.apiUrl, 'POST', '/api/v1/workspaces', ann.idToken, { id: wsId, name: 'Home', description: '' });
    expect(created.status).toBe(201);
    expect(created.body).toMatchObject({ id: wsId, name: 'Home', description: '' });
    const dup = await api(run.apiUrl, 'POST', '/api/v1/workspaces', ann.idToken, { id: wsId, name: 'Home' });
    expect(dup.status).toBe(409);
    expect(dup.body.detail).toContain('already exists');
    const bad = await api(run.apiUrl, 'POST', '/api/v1/workspaces', ann.idToken, { id: 'nope', name: 'x' });
    expect(bad.status).toBe(422);
    expect(bad.body.detail[0]).toMatchObject({ loc: ['body', 'id'] });
    expect(typeof bad.body.detail[0].msg).toBe('string');
    const broken = await fetch(`${run.apiUrl}/api/v1/workspaces`, { method: 'POST', headers: { Authorization: `Bearer ${ann.idToken}`, 'Content-Type': 'application/json' }, body: '{oops' });
    expect(broken.status).toBe(422);
    expect((await api(run.apiUrl, 'PATCH', `/api/v1/workspaces/${wsId}`, ann.idToken, { name: 'Home base' })).body.name).toBe('Home base');
    expect((await api(run.apiUrl, 'GET', '/api/v1/workspaces', ann.idToken)).body.map((w: { id: string }) => w.id)).toEqual([wsId]);
    expect((await api(run.apiUrl, 'GET', '/api/v1/nothing-here', ann.idToken)).body.detail).toBe('Not Found');
    expect((await api(run.apiUrl, 'PUT', '/api/v1/workspaces', ann.idToken, {})).status).toBe(405);
  });

  it('keeps folders as a tree: levels, cycles refused, delete with and without cascade', async () => {
    const mk = async (name: string, parent: string | null) =>
      (await api(run.apiUrl, 'POST', `/api/v1/folders?workspace_id=${wsId}`, ann.idToken, { name, icon: '📁', parent_id: parent })).body;
    const top = await mk('Top', null);
    const mid = await mk('Mid', top.id);
    const leaf = await mk('Leaf', mid.id);
    expect(top).toMatchObject({ workspace_id: wsId, parent_id: null, name: 'Top', icon: '📁', position: 0, is_expanded: false });
    const level = await api(run.apiUrl, 'GET', `/api/v1/folders/workspace/${wsId}?workspace_id=${wsId}&parent_id=${top.id}`, ann.idToken);
    expect(level.body.map((f: { id: string }) => f.id)).toEqual([mid.id]);
    expect((await api(run.apiUrl, 'GET', `/api/v1/folders/workspace/${wsId}?workspace_id=${wsId}`, ann.idToken)).body).toHaveLength(3);
    expect((await api(run.apiUrl, 'PATCH', `/api/v1/folders/${top.id}?workspace_id=${wsId}`, ann.idToken, { parent_id: leaf.id })).status).toBe(422);
    expect((await api(run.apiUrl, 'POST', `/api/v1/folders?workspace_id=${wsId}`, ann.idToken, { name: 'x', parent_id: randomUUID() })).status).toBe(404);

    const docInMid = randomUUID();
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id: docInMid, title: 'In mid', folder_id: mid.id });
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/folders/${mid.id}?workspace_id=${wsId}&cascade=false`, ann.idToken)).status).toBe(204);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${docInMid}`, ann.idToken)).body.folder_id).toBe(top.id);
    const after = await api(run.apiUrl, 'GET', `/api/v1/folders/workspace/${wsId}?workspace_id=${wsId}`, ann.idToken);
    expect(after.body.find((f: { id: string }) => f.id === leaf.id).parent_id).toBe(top.id);
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/folders/${top.id}?workspace_id=${wsId}&cascade=true`, ann.idToken)).status).toBe(204);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${docInMid}`, ann.idToken)).status).toBe(404);
    expect((await api(run.apiUrl, 'GET', `/api/v1/folders/workspace/${wsId}?workspace_id=${wsId}`, ann.idToken)).body).toEqual([]);
  });

  it('creates, reads, stars, updates and deletes documents', async () => {
    const id = randomUUID();
    const d = new Y.Doc();
    d.getText('t').insert(0, 'body');
    const created = await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, {
      id, title: 'T'.repeat(300), content: '# Body', content_type: 'markdown', folder_id: null, is_starred: true, tags: ['a'], yjs_state_b64: b64(d),
    });
    expect(created.status).toBe(201);
    expect(created.body).toMatchObject({ id, workspace_id: wsId, content: '# Body', content_type: 'markdown', is_starred: true, tags: ['a'], yjs_version: 1, version: 1 });
    expect(created.body.title).toHaveLength(255);
    expect(textFrom(created.body.yjs_state_b64)).toBe('body');
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id, title: 'again' })).status).toBe(409);
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id: randomUUID(), yjs_state_b64: 'bm90IHlqcw==' })).status).toBe(422);

    expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${id}/star`, ann.idToken)).status).toBe(200);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, ann.idToken)).body.is_starred).toBe(false);
    const listed = await api(run.apiUrl, 'GET', `/api/v1/documents/workspace/${wsId}`, ann.idToken);
    expect(listed.body.map((x: { id: string }) => x.id)).toContain(id);
    expect(listed.body[0].yjs_state_b64).toBeUndefined();

    const patched = await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, ann.idToken, { title: 'New', content: 'stored as sent', tags: [], expected_yjs_version: 1 });
    expect(patched.body).toMatchObject({ title: 'New', content: 'stored as sent', yjs_version: 1, version: 2 });
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${id}`, ann.idToken)).status).toBe(204);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, ann.idToken)).status).toBe(404);
  });

  it('runs batches with per-operation results', async () => {
    const existing = randomUUID();
    const held = new Y.Doc();
    held.getText('t').insert(0, 'held');
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id: existing, title: 'E', yjs_state_b64: b64(held) });
    const fresh = randomUUID();
    const d = new Y.Doc();
    d.getText('t').insert(0, 'batched');
    const r = await api(run.apiUrl, 'POST', '/api/v1/documents/batch', ann.idToken, {
      workspace_id: wsId, atomic: false,
      operations: [
        { operation: 'create', client_id: `create_doc_${fresh}`, document_id: `doc_${fresh}`, data: { id: fresh, title: 'B', content: 'b', content_type: 'markdown', yjs_state_b64: b64(d) } },
        { operation: 'update', client_id: `update_doc_${existing}`, document_id: existing, data: { title: 'E2', content: 'e2' }, expected_version: 1 },
        { operation: 'update', client_id: 'update_stale', document_id: existing, data: { title: 'E3', yjs_state_b64: b64(new Y.Doc()) }, expected_version: 1 },
        { operation: 'update', client_id: 'update_missing', document_id: randomUUID(), data: { title: 'x' }, expected_version: 1 },
        { operation: 'explode', client_id: 'weird' },
      ],
    });
    expect(r.status).toBe(200);
    expect(r.body).toMatchObject({ total: 5, successful: 2, failed: 3 });
    expect(typeof r.body.processing_time_ms).toBe('number');
    expect(r.body.results.map((x: { client_id: string; status: string }) => [x.client_id, x.status])).toEqual([
      [`create_doc_${fresh}`, 'success'], [`update_doc_${existing}`, 'success'], ['update_stale', 'conflict'], ['update_missing', 'error'], ['weird', 'error'],
    ]);
    expect(r.body.results[0]).toMatchObject({ document_id: fresh, version: 1 });
    expect(r.body.results[1]).toMatchObject({ document_id: existing, version: 2 });
    expect(r.body.results[2].conflict_data).toBeTruthy();
    expect(textFrom((await api(run.apiUrl, 'GET', `/api/v1/documents/${fresh}`, ann.idToken)).body.yjs_state_b64)).toBe('batched');
  });

  it('keeps backup and history snapshots and merges them into the document', async () => {
    const id = randomUUID();
    const base = new Y.Doc();
    base.getText('t').insert(0, 'one');
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id, title: 'S', yjs_state_b64: b64(base) });
    base.getText('t').insert(3, ' two');
    const backup = await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/snapshot`, ann.idToken, { yjs_state: b64(base), html: '<p>one two</p>', updated_at: new Date().toISOString() });
    expect(backup.status).toBe(200);
    expect(backup.body.yjs_version).toBe(2);
    const hist = await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/snapshots`, ann.idToken, { yjs_state_base64: b64(base), note: null, html_preview: '<p>one two</p>', type: 'auto' });
    expect(hist.status).toBe(201);
    expect(hist.body.yjs_version).toBe(2);
    const list = await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/snapshots`, ann.idToken);
    expect(list.body.map((s: { type: string }) => s.type).sort()).toEqual(['auto', 'backup']);
    const one = await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/snapshots/${hist.body.id}`, ann.idToken);
    expect(textFrom(one.body.yjs_state_base64)).toBe('one two');
    expect(textFrom((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, ann.idToken)).body.yjs_state_b64)).toBe('one two');
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents/${randomUUID()}/snapshot`, ann.idToken, { yjs_state: b64(base) })).status).toBe(404);
  });

  it('invites to a workspace by mail; only the addressee accepts; members are managed and ownership moves', async () => {
    const inv = await api(run.apiUrl, 'POST', `/api/v1/workspaces/${wsId}/invite`, ann.idToken, { emails: ['bob@example.com', 'ann@example.com'], role: 'editor' });
    expect(inv.body).toMatchObject({ invited: ['bob@example.com'], skipped: ['ann@example.com'], failed: [] });
    const pending = await api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}/invitations`, ann.idToken);
    const token = /\/workspace-invite\/([A-Za-z0-9_-]+)/.exec(run.mailer.messagesFor('bob@example.com').at(-1)?.text ?? '')?.[1] as string;
    expect(pending.body[0].token).toBe(token);
    const eve = await makeUser(run, 'eve@example.com');
    const wrong = await api(run.apiUrl, 'POST', `/api/v1/workspace-invitations/${token}/accept`, eve.idToken, {});
    expect(wrong.status).toBe(403);
    expect(wrong.body.detail).toMatch(/email/i);
    const ok = await api(run.apiUrl, 'POST', `/api/v1/workspace-invitations/${token}/accept`, bob.idToken, {});
    expect(ok.body).toMatchObject({ workspace_id: wsId, workspace_name: 'Home base', role: 'editor' });
    // Accepting again (a reload) answers the same, once.
    const again = await api(run.apiUrl, 'POST', `/api/v1/workspace-invitations/${token}/accept`, bob.idToken, {});
    expect({ status: again.status, role: again.body.role }).toEqual({ status: 200, role: 'editor' });

    const members = await api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}/members`, bob.idToken);
    expect(members.body).toMatchObject({ total: 2, workspace_id: wsId });
    expect(members.body.data.map((m: { email: string; role: string }) => [m.email, m.role])).toEqual([['ann@example.com', 'owner'], ['bob@example.com', 'editor']]);
    expect((await api(run.apiUrl, 'PATCH', `/api/v1/workspaces/${wsId}/members/${bob.sub}/role`, ann.idToken, { role: 'viewer' })).status).toBe(200);

    const second = await api(run.apiUrl, 'POST', `/api/v1/workspaces/${wsId}/invite`, ann.idToken, { emails: ['eve@example.com'], role: 'viewer' });
    const cancel = await api(run.apiUrl, 'DELETE', `/api/v1/workspaces/${wsId}/invitations/${second.body.invitations[0].id}`, ann.idToken);
    expect(cancel.status).toBe(204);
    const eveToken = /\/workspace-invite\/([A-Za-z0-9_-]+)/.exec(run.mailer.messagesFor('eve@example.com').at(-1)?.text ?? '')?.[1];
    expect((await api(run.apiUrl, 'POST', `/api/v1/workspace-invitations/${eveToken}/accept`, eve.idToken, {})).status).toBe(404);

    const moved = await api(run.apiUrl, 'POST', `/api/v1/workspaces/${wsId}/transfer-ownership`, ann.idToken, { new_owner_id: bob.sub, demote_current_owner_to: 'admin' });
    expect(moved.status).toBe(200);
    expect((await api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}`, bob.idToken)).body.role).toBe('owner');
    expect((await api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}`, ann.idToken)).body.role).toBe('admin');
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/workspaces/${wsId}/members/${ann.sub}`, ann.idToken)).status).toBe(204);
    expect((await api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}`, ann.idToken)).status).toBe(404);
  });

  it('document invitations, decline, role changes, removal and ownership transfer', async () => {
    const ws = randomUUID();
    await api(run.apiUrl, 'POST', '/api/v1/workspaces', ann.idToken, { id: ws, name: 'Docs' });
    const id = randomUUID();
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${ws}`, ann.idToken, { id, title: 'Shared doc' });
    const inv = await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/invite`, ann.idToken, { emails: ['bob@example.com'], role: 'viewer', message: 'Have a look', send_email: true });
    expect(inv.body).toMatchObject({ invited: ['bob@example.com'], errors: [], invitations: [{ email: 'bob@example.com', role: 'viewer' }] });
    const token = /\/invite\/([A-Za-z0-9_-]+)/.exec(run.mailer.messagesFor('bob@example.com').at(-1)?.text ?? '')?.[1] as string;
    expect((await api(run.apiUrl, 'POST', `/api/v1/invitations/${token}/decline`, bob.idToken, {})).body.status).toBe('declined');
    expect((await api(run.apiUrl, 'POST', `/api/v1/invitations/${token}/accept`, bob.idToken, {})).status).toBe(410);

    await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/invite`, ann.idToken, { emails: ['bob@example.com'], role: 'viewer', send_email: true });
    const token2 = /\/invite\/([A-Za-z0-9_-]+)/.exec(run.mailer.messagesFor('bob@example.com').at(-1)?.text ?? '')?.[1] as string;
    expect((await api(run.apiUrl, 'POST', `/api/v1/invitations/${token2}/accept`, bob.idToken, {})).body).toEqual({ document_id: id, role: 'viewer', title: 'Shared doc' });
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/members/${bob.sub}/role`, ann.idToken, { role: 'editor' })).status).toBe(200);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/my-role`, bob.idToken)).body.role).toBe('editor');
    const members = await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/members`, ann.idToken);
    expect(members.body.members.map((m: { email: string; role: string; access_via: string }) => [m.email, m.role, m.access_via]))
      .toEqual([['ann@example.com', 'owner', 'direct'], ['bob@example.com', 'editor', 'direct']]);

    expect((await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/transfer-ownership`, bob.idToken, { new_owner_id: bob.sub })).status).toBe(403);
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/transfer-ownership`, ann.idToken, { new_owner_id: bob.sub })).status).toBe(200);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/my-role`, bob.idToken)).body.role).toBe('owner');
    // Ann still owns the workspace, so she keeps the strongest role through it.
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}/my-role`, ann.idToken)).body.role).toBe('owner');
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${id}/members/${ann.sub}`, bob.idToken)).status).toBe(204);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/shared-with-me`, bob.idToken)).body.map((d: { id: string }) => d.id)).not.toContain(id);
  });

  it('answers CORS preflights for the app origins only', async () => {
    const ok = await fetch(`${run.apiUrl}/api/v1/workspaces`, { method: 'OPTIONS', headers: { Origin: 'app://localhost', 'Access-Control-Request-Method': 'POST' } });
    expect(ok.status).toBe(204);
    expect(ok.headers.get('access-control-allow-origin')).toBe('app://localhost');
    expect(ok.headers.get('access-control-allow-headers')).toContain('X-User-AI-Key');
    const other = await fetch(`${run.apiUrl}/api/v1/workspaces`, { method: 'OPTIONS', headers: { Origin: 'https://evil.example', 'Access-Control-Request-Method': 'POST' } });
    expect(other.headers.get('access-control-allow-origin')).toBeNull();
  });
});
