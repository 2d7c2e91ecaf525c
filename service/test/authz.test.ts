import { randomUUID } from 'node:crypto';
import * as encoding from 'lib0/encoding';
import WebSocket from 'ws';
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { connect, sleep, textOf, until, type Client } from './support/providers.js';

type Who = 'owner' | 'wsAdmin' | 'wsEditor' | 'wsViewer' | 'docAdmin' | 'docEditor' | 'docCommenter' | 'docViewer' | 'stranger';
const EVERYONE: Who[] = ['owner', 'wsAdmin', 'wsEditor', 'wsViewer', 'docAdmin', 'docEditor', 'docCommenter', 'docViewer', 'stranger'];

// Expected document role of each person (null: no access at all).
const DOC_ROLE: Record<Who, string | null> = {
  owner: 'owner', wsAdmin: 'admin', wsEditor: 'editor', wsViewer: 'viewer',
  docAdmin: 'admin', docEditor: 'editor', docCommenter: 'commenter', docViewer: 'viewer', stranger: null,
};
const WS_ROLE: Record<Who, string | null> = {
  owner: 'owner', wsAdmin: 'admin', wsEditor: 'editor', wsViewer: 'viewer',
  docAdmin: null, docEditor: null, docCommenter: null, docViewer: null, stranger: null,
};
const LEVEL: Record<string, number> = { owner: 5, admin: 4, editor: 3, commenter: 2, viewer: 1 };

/** The status a caller with `role` must get when the action needs `need`: success, 403 when seen but not allowed, 404 when unseen. */
function expected(role: string | null, need: number, success: number): number {
  if (!role) return 404;
  return LEVEL[role] as number >= need ? success : 403;
}

describe('authorisation matrix', () => {
  let run: Running;
  const people = {} as Record<Who, TestUser>;
  let wsId: string;
  let docId: string;
  const links: Record<'view' | 'comment' | 'edit', string> = { view: '', comment: '', edit: '' };
  const clients: Client[] = [];

  beforeAll(async () => {
    run = await startService();
    const made = await Promise.all(EVERYONE.map((who) => makeUser(run, `${who.toLowerCase()}@example.com`)));
    EVERYONE.forEach((who, i) => (people[who] = made[i] as TestUser));
    const owner = people.owner.idToken;
    wsId = randomUUID();
    expect((await api(run.apiUrl, 'POST', '/api/v1/workspaces', owner, { id: wsId, name: 'Matrix' })).status).toBe(201);
    for (const [who, role] of [['wsAdmin', 'admin'], ['wsEditor', 'editor'], ['wsViewer', 'viewer']] as const) {
      expect((await api(run.apiUrl, 'POST', `/api/v1/workspaces/${wsId}/members`, owner, { email: people[who].email, role })).status).toBe(201);
    }
    docId = randomUUID();
    const seed = new Y.Doc();
    seed.getText('t').insert(0, 'seed');
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, owner, {
      id: docId, title: 'Secret plan', content: 'seed', yjs_state_b64: Buffer.from(Y.encodeStateAsUpdate(seed)).toString('base64'),
    })).status).toBe(201);
    for (const [who, role] of [['docAdmin', 'admin'], ['docEditor', 'editor'], ['docCommenter', 'commenter'], ['docViewer', 'viewer']] as const) {
      await api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/invite`, owner, { emails: [people[who].email], role, send_email: true });
      const token = /\/invite\/([A-Za-z0-9_-]+)/.exec(run.mailer.messagesFor(people[who].email).at(-1)?.text ?? '')?.[1];
      expect((await api(run.apiUrl, 'POST', `/api/v1/invitations/${token}/accept`, people[who].idToken, {})).status).toBe(200);
    }
    for (const mode of ['view', 'comment', 'edit'] as const) {
      const r = await api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/share-links`, owner, { mode, expires_at: null, max_uses: null });
      expect(r.status).toBe(201);
      expect(r.body.token.length).toBeGreaterThanOrEqual(22);
      links[mode] = r.body.token;
    }
  });
  afterAll(async () => {
    for (const c of clients) c.close();
    await run.stop();
  });

  it('every role gets exactly its rights on every document route, and strangers never see the document', async () => {
    const routes: { name: string; need: number; success: number; call: (t: string) => Promise<{ status: number; body: any }> }[] = [
      { name: 'get', need: 1, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/documents/${docId}`, t) },
      { name: 'my-role', need: 1, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/my-role`, t) },
      { name: 'members', need: 1, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/members`, t) },
      { name: 'star', need: 1, success: 200, call: (t) => api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/star`, t, {}) },
      { name: 'history list', need: 1, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/snapshots`, t) },
      { name: 'patch', need: 3, success: 200, call: (t) => api(run.apiUrl, 'PATCH', `/api/v1/documents/${docId}`, t, { title: 'Secret plan' }) },
      { name: 'backup snapshot', need: 3, success: 200, call: (t) => api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/snapshot`, t, { yjs_state: 'AAA=', html: '<p/>', updated_at: new Date().toISOString() }) },
      { name: 'history snapshot', need: 3, success: 201, call: (t) => api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/snapshots`, t, { yjs_state_base64: 'AAA=', note: null, html_preview: null, type: 'auto' }) },
      { name: 'invite', need: 4, success: 200, call: (t) => api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/invite`, t, { emails: ['someone@example.com'], role: 'viewer', send_email: false }) },
      { name: 'share-links create', need: 4, success: 201, call: (t) => api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/share-links`, t, { expires_at: null, max_uses: 3 }) },
      { name: 'share-links list', need: 4, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/share-links`, t) },
      { name: 'transfer (to self)', need: 5, success: 400, call: (t) => api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/transfer-ownership`, t, { new_owner_id: people.owner.sub }) },
    ];
    const failures: string[] = [];
    for (const route of routes) {
      for (const who of EVERYONE) {
        const want = expected(DOC_ROLE[who], route.need, route.success);
        const got = await route.call(people[who].idToken);
        if (got.status !== want) failures.push(`${route.name} as ${who}: ${got.status} (wanted ${want})`);
        if (got.status >= 400 && JSON.stringify(got.body).includes('Secret plan')) failures.push(`${route.name} as ${who} leaked the title`);
        if (got.status >= 400 && typeof got.body?.detail !== 'string') failures.push(`${route.name} as ${who}: no detail`);
      }
    }
    expect(failures).toEqual([]);
    for (const who of EVERYONE) {
      if (!DOC_ROLE[who]) continue;
      expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/my-role`, people[who].idToken)).body.role).toBe(DOC_ROLE[who]);
    }
    // Pending invitations (which carry their links) are shown to managers only.
    const asViewer = await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/members`, people.docViewer.idToken);
    expect(asViewer.body.pending_invites).toEqual([]);
    const asAdmin = await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/members`, people.docAdmin.idToken);
    expect(asAdmin.body.pending_invites.length).toBeGreaterThan(0);
  });

  it('workspace routes follow workspace roles only', async () => {
    const routes: { name: string; need: number; success: number; call: (t: string) => Promise<{ status: number; body: any }> }[] = [
      { name: 'get', need: 1, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}`, t) },
      { name: 'members', need: 1, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}/members`, t) },
      { name: 'folders list', need: 1, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/folders/workspace/${wsId}?workspace_id=${wsId}`, t) },
      { name: 'folder create', need: 3, success: 201, call: (t) => api(run.apiUrl, 'POST', `/api/v1/folders?workspace_id=${wsId}`, t, { name: 'F', icon: '📁', parent_id: null }) },
      { name: 'document create', need: 3, success: 201, call: (t) => api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, t, { id: randomUUID(), title: 'x' }) },
      { name: 'update', need: 4, success: 200, call: (t) => api(run.apiUrl, 'PATCH', `/api/v1/workspaces/${wsId}`, t, { name: 'Matrix' }) },
      { name: 'invitations', need: 4, success: 200, call: (t) => api(run.apiUrl, 'GET', `/api/v1/workspaces/${wsId}/invitations`, t) },
      { name: 'invite', need: 4, success: 200, call: (t) => api(run.apiUrl, 'POST', `/api/v1/workspaces/${wsId}/invite`, t, { emails: ['later@example.com'], role: 'viewer' }) },
      { name: 'transfer (to self)', need: 5, success: 400, call: (t) => api(run.apiUrl, 'POST', `/api/v1/workspaces/${wsId}/transfer-ownership`, t, { new_owner_id: people.owner.sub, demote_current_owner_to: 'admin' }) },
    ];
    const failures: string[] = [];
    for (const route of routes) {
      for (const who of EVERYONE) {
        const want = expected(WS_ROLE[who], route.need, route.success);
        const got = await route.call(people[who].idToken);
        if (got.status !== want) failures.push(`${route.name} as ${who}: ${got.status} (wanted ${want})`);
      }
    }
    expect(failures).toEqual([]);
    // Deleting is the owner's alone; nobody else gets through.
    for (const who of EVERYONE.filter((w) => w !== 'owner')) {
      const status = (await api(run.apiUrl, 'DELETE', `/api/v1/workspaces/${wsId}`, people[who].idToken)).status;
      expect({ who, status }).toEqual({ who, status: WS_ROLE[who] ? 403 : 404 });
    }
    // Deleting a document needs a manager; the others are refused (managers are tried on a throwaway document below).
    for (const who of EVERYONE.filter((w) => (LEVEL[DOC_ROLE[w] ?? ''] ?? 0) < 4)) {
      const status = (await api(run.apiUrl, 'DELETE', `/api/v1/documents/${docId}`, people[who].idToken)).status;
      expect({ who, status }).toEqual({ who, status: DOC_ROLE[who] ? 403 : 404 });
    }
    const throwaway = randomUUID();
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, people.wsEditor.idToken, { id: throwaway, title: 'tmp' });
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${throwaway}`, people.wsAdmin.idToken)).status).toBe(204);
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${throwaway}`, people.wsEditor.idToken)).status).toBe(404);
  });

  it('workspace listings show members everything and document-only members only their document', async () => {
    for (const who of EVERYONE) {
      const list = await api(run.apiUrl, 'GET', `/api/v1/documents/workspace/${wsId}`, people[who].idToken);
      if (WS_ROLE[who]) expect(list.body.length).toBeGreaterThan(1);
      else if (DOC_ROLE[who]) expect(list.body.map((d: { id: string }) => d.id)).toEqual([docId]);
      else expect(list.status).toBe(404);
      const mine = await api(run.apiUrl, 'GET', '/api/v1/users/me/workspaces', people[who].idToken);
      expect(mine.body.data.some((w: { id: string }) => w.id === wsId)).toBe(Boolean(WS_ROLE[who]));
      const shared = await api(run.apiUrl, 'GET', '/api/v1/documents/shared-with-me', people[who].idToken);
      expect(shared.body.some((d: { id: string }) => d.id === docId)).toBe(who.startsWith('doc'));
    }
  });

  it('share links validate, give content, and are no bearer tokens', async () => {
    for (const mode of ['view', 'comment', 'edit'] as const) {
      const v = await api(run.apiUrl, 'POST', '/api/v1/share/validate', null, { token: links[mode] });
      expect(v.body).toEqual({ valid: true, document_id: docId, mode, reason: null });
      const content = await api(run.apiUrl, 'POST', '/api/v1/share/content', null, { token: links[mode] });
      expect(content.status).toBe(200);
      expect(content.body.yjs_state_b64).toBeTruthy();
      expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}`, links[mode])).status).toBe(401);
    }
    expect((await api(run.apiUrl, 'POST', '/api/v1/share/validate', null, { token: 'x'.repeat(43) })).body)
      .toEqual({ valid: false, document_id: null, mode: null, reason: 'invalid_token' });
    expect((await api(run.apiUrl, 'POST', '/api/v1/share/content', null, { token: 'x'.repeat(43) })).status).toBe(404);
  });

  it('share links report expired, revoked and max_uses_exceeded', async () => {
    const owner = people.owner.idToken;
    const limited = await api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/share-links`, owner, { expires_at: null, max_uses: 2 });
    const reasons: (string | null)[] = [];
    for (let i = 0; i < 3; i++) reasons.push((await api(run.apiUrl, 'POST', '/api/v1/share/validate', null, { token: limited.body.token })).body.reason);
    expect(reasons).toEqual([null, null, 'max_uses_exceeded']);

    const soon = await api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/share-links`, owner, { expires_at: new Date(Date.now() + 60_000).toISOString(), max_uses: null });
    await run.service.ctx.storage.update('share_links', soon.body.link_id, { expires_at: Date.now() - 1 });
    expect((await api(run.apiUrl, 'POST', '/api/v1/share/validate', null, { token: soon.body.token })).body.reason).toBe('expired');
    expect((await api(run.apiUrl, 'POST', '/api/v1/share/content', null, { token: soon.body.token })).status).toBe(410);

    const doomed = await api(run.apiUrl, 'POST', `/api/v1/documents/${docId}/share-links`, owner, { expires_at: null, max_uses: null });
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${docId}/share-links/${doomed.body.link_id}`, people.docEditor.idToken)).status).toBe(403);
    expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${docId}/share-links/${doomed.body.link_id}`, owner)).status).toBe(204);
    expect((await api(run.apiUrl, 'POST', '/api/v1/share/validate', null, { token: doomed.body.token })).body.reason).toBe('revoked');
    const listed = await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}/share-links`, owner);
    expect(listed.body.links.find((l: { id: string }) => l.id === doomed.body.link_id).revoked_at).toBeTruthy();
    // Links are stored only as hashes.
    const row = await run.service.ctx.storage.get('share_links', doomed.body.link_id);
    expect(JSON.stringify(row)).not.toContain(doomed.body.token);

    for (const [token, reason] of [[soon.body.token, 'expired'], [doomed.body.token, 'revoked']] as const) {
      const c = connect(run.wsUrl, docId, { shareToken: token });
      clients.push(c);
      expect(await c.outcome).toEqual({ kind: 'refused', reason });
    }
  });

  it('socket: editors write, read-only roles and links can neither change the document nor show presence', async () => {
    const observer = connect(run.wsUrl, docId, { token: people.owner.idToken, user: 'observer' });
    clients.push(observer);
    expect(await observer.outcome).toEqual({ kind: 'synced' });

    const writers: [string, Client][] = [];
    const readers: [string, Client][] = [];
    for (const who of EVERYONE) {
      if (who === 'owner') continue;
      const c = connect(run.wsUrl, docId, { token: people[who].idToken, user: who });
      clients.push(c);
      const outcome = await c.outcome;
      const role = DOC_ROLE[who];
      if (!role) {
        expect(outcome.kind).toBe('refused');
        continue;
      }
      expect({ who, outcome }).toEqual({ who, outcome: { kind: 'synced' } });
      expect(textOf(c.doc)).toContain('seed');
      (LEVEL[role] as number >= 3 ? writers : readers).push([who, c]);
    }
    // Without an account every link reads only, whether its token rides as the token too or not.
    for (const mode of ['view', 'comment', 'edit'] as const) {
      const c = connect(run.wsUrl, docId, { shareToken: links[mode], user: `link-${mode}` });
      clients.push(c);
      expect(await c.outcome).toEqual({ kind: 'synced' });
      readers.push([`link-${mode}`, c]);
    }
    const asToken = connect(run.wsUrl, docId, { shareToken: links.edit, token: links.edit, user: 'link-as-token' });
    clients.push(asToken);
    expect(await asToken.outcome).toEqual({ kind: 'synced' });
    readers.push(['link-as-token', asToken]);
    // Signed in, the stronger of membership and link counts.
    for (const [who, mode, writes] of [['stranger', 'edit', true], ['docViewer', 'edit', true], ['docCommenter', 'view', false]] as const) {
      const name = `${who}+${mode}`;
      const c = connect(run.wsUrl, docId, { token: people[who].idToken, shareToken: links[mode], user: name });
      clients.push(c);
      expect({ name, outcome: await c.outcome }).toEqual({ name, outcome: { kind: 'synced' } });
      (writes ? writers : readers).push([name, c]);
    }
    expect(writers.map(([w]) => w).sort()).toEqual(['docAdmin', 'docEditor', 'docViewer+edit', 'stranger+edit', 'wsAdmin', 'wsEditor']);
    expect(readers.map(([w]) => w).sort()).toEqual([
      'docCommenter', 'docCommenter+view', 'docViewer', 'link-as-token', 'link-comment', 'link-edit', 'link-view', 'wsViewer',
    ]);

    for (const [who, c] of readers) c.doc.getText('t').insert(0, `[${who}]`);
    for (const [who, c] of writers) c.doc.getText('t').insert(0, `<${who}>`);
    await until(() => writers.every(([w]) => textOf(observer.doc).includes(`<${w}>`)), 15_000, 'writers to reach the observer');
    // Give dropped messages the same time to (not) arrive, then check nothing of the readers got through.
    await sleep(300);
    for (const [who] of readers) expect(textOf(observer.doc)).not.toContain(`[${who}]`);
    const names = [...observer.provider.awareness!.getStates().values()].map((s) => (s.user as { name?: string } | undefined)?.name);
    for (const [who] of writers) expect(names).toContain(who);
    for (const [who] of readers) expect(names).not.toContain(who);

    // Nothing of the readers reached storage either.
    await until(async () => (await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}`, people.owner.idToken)).body.yjs_version > 1, 15_000, 'a store');
    const stored = await api(run.apiUrl, 'GET', `/api/v1/documents/${docId}`, people.owner.idToken);
    const d = new Y.Doc();
    Y.applyUpdate(d, Buffer.from(stored.body.yjs_state_b64, 'base64'));
    for (const [who] of readers) expect(textOf(d)).not.toContain(`[${who}]`);
  });

  it('socket: a read-only connection cannot broadcast stateless messages', async () => {
    const observer = connect(run.wsUrl, docId, { token: people.owner.idToken });
    clients.push(observer);
    await observer.outcome;
    const heard: string[] = [];
    observer.provider.on('stateless', ({ payload }: { payload: string }) => heard.push(payload));

    const raw = (shareToken: string | null, token: string) =>
      new Promise<WebSocket>((resolve, reject) => {
        const ws = new WebSocket(shareToken ? `${run.wsUrl}?share_token=${shareToken}` : run.wsUrl);
        ws.on('open', () => {
          const auth = encoding.createEncoder();
          encoding.writeVarString(auth, docId);
          encoding.writeVarUint(auth, 2);
          encoding.writeVarUint(auth, 0);
          encoding.writeVarString(auth, token);
          ws.send(encoding.toUint8Array(auth));
          const msg = encoding.createEncoder();
          encoding.writeVarString(msg, docId);
          encoding.writeVarUint(msg, 6);
          encoding.writeVarString(msg, shareToken ? 'from-reader' : 'from-writer');
          ws.send(encoding.toUint8Array(msg));
          resolve(ws);
        });
        ws.on('error', reject);
      });
    const reader = await raw(links.view, '');
    const writer = await raw(null, people.docEditor.idToken);
    await until(() => heard.includes('from-writer'), 15_000, 'the writer broadcast');
    await sleep(200);
    expect(heard).not.toContain('from-reader');
    reader.close();
    writer.close();
  });
});
