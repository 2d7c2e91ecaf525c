import * as Y from 'yjs';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { connect, stateB64, textOf, until, type Client } from './support/providers.js';
import { randomUUID } from 'node:crypto';

describe('collaboration socket and the single CRDT truth', () => {
  let run: Running;
  let owner: TestUser;
  let editor: TestUser;
  let wsId: string;
  const clients: Client[] = [];

  const open = (docId: string, user: TestUser) => {
    const c = connect(run.wsUrl, docId, { token: user.idToken, user: user.email });
    clients.push(c);
    return c;
  };

  async function newDocument(): Promise<string> {
    const id = randomUUID();
    const created = await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, owner.idToken, { id, title: 'Shared', content: '' });
    expect(created.status).toBe(201);
    const inv = await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/invite`, owner.idToken, { emails: [editor.email], role: 'editor', message: '', send_email: true });
    expect(inv.status).toBe(200);
    const mail = run.mailer.messagesFor(editor.email).at(-1)?.text ?? '';
    const token = /\/invite\/([A-Za-z0-9_-]+)/.exec(mail)?.[1];
    expect((await api(run.apiUrl, 'POST', `/api/v1/invitations/${token}/accept`, editor.idToken, {})).body).toMatchObject({ document_id: id, role: 'editor' });
    return id;
  }

  beforeAll(async () => {
    run = await startService();
    owner = await makeUser(run, 'owner@example.com');
    editor = await makeUser(run, 'editor@example.com');
    wsId = randomUUID();
    expect((await api(run.apiUrl, 'POST', '/api/v1/workspaces', owner.idToken, { id: wsId, name: 'Team', description: '' })).status).toBe(201);
  });
  // Clients left open would try to reconnect while a later test restarts the service.
  afterEach(() => {
    for (const c of clients.splice(0)) c.close();
  });
  afterAll(async () => {
    await run.stop();
  });

  it('two providers converge, and a REST push while both are connected reaches both', async () => {
    const id = await newDocument();
    const a = open(id, owner);
    const b = open(id, editor);
    expect(await a.outcome).toEqual({ kind: 'synced' });
    expect(await b.outcome).toEqual({ kind: 'synced' });

    a.doc.getText('t').insert(0, 'hello ');
    await until(() => textOf(b.doc) === 'hello ', 15_000, 'b to see a');
    b.doc.getText('t').insert(6, 'world');
    await until(() => textOf(a.doc) === 'hello world', 15_000, 'a to see b');
    await until(() => a.provider.unsyncedChanges === 0 && b.provider.unsyncedChanges === 0, 15_000, 'acknowledgements');

    const before = await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, owner.idToken);
    const pusher = new Y.Doc();
    Y.applyUpdate(pusher, Buffer.from(before.body.yjs_state_b64, 'base64'));
    expect(textOf(pusher)).toBe('hello world');
    pusher.getText('t').insert(11, '!');
    const pushed = await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, owner.idToken, {
      title: 'Shared', content: 'hello world!', yjs_state_b64: stateB64(pusher), expected_yjs_version: before.body.yjs_version,
    });
    expect(pushed.status).toBe(200);
    expect(pushed.body.yjs_version).toBeGreaterThan(before.body.yjs_version);
    expect(pushed.body.content).toBe('hello world!');
    await until(() => textOf(a.doc) === 'hello world!' && textOf(b.doc) === 'hello world!', 15_000, 'the push to reach both');

    // A push from a copy that missed later changes is refused with 409.
    b.doc.getText('t').insert(0, '¡');
    await until(() => b.provider.unsyncedChanges === 0, 15_000, 'the later change to be stored');
    const stale = await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, owner.idToken, {
      content: 'stale', yjs_state_b64: stateB64(pusher), expected_yjs_version: before.body.yjs_version,
    });
    expect(stale.status).toBe(409);
    expect(typeof stale.body.detail).toBe('string');
    expect((await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, owner.idToken)).body.content).toBe('hello world!');
  });

  it('a push to a document nobody has open merges into the stored state and reaches the next client', async () => {
    const id = await newDocument();
    const first = new Y.Doc();
    first.getText('t').insert(0, 'abc');
    const r1 = await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, owner.idToken, { yjs_state_b64: stateB64(first), expected_yjs_version: 0 });
    expect(r1.body.yjs_version).toBe(1);
    // A second, independent history merges instead of replacing.
    const second = new Y.Doc();
    second.getText('t').insert(0, 'xyz');
    const r2 = await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, editor.idToken, { yjs_state_b64: stateB64(second) });
    expect(r2.body.yjs_version).toBe(2);
    // Pushing what is already there changes nothing.
    const r3 = await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, editor.idToken, { yjs_state_b64: stateB64(second) });
    expect(r3.body.yjs_version).toBe(2);

    const c = open(id, editor);
    expect(await c.outcome).toEqual({ kind: 'synced' });
    expect(textOf(c.doc).length).toBe(6);
    expect(textOf(c.doc)).toContain('abc');
    expect(textOf(c.doc)).toContain('xyz');
  });

  it('stores an acknowledged update when the only client leaves at once, and keeps every update across a restart', async () => {
    const id = await newDocument();
    const c = open(id, owner);
    expect(await c.outcome).toEqual({ kind: 'synced' });
    c.doc.getText('t').insert(0, 'left in a hurry');
    await until(() => c.provider.unsyncedChanges === 0, 15_000, 'acknowledgement');
    c.close();
    await until(async () => {
      const got = await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, owner.idToken);
      const d = new Y.Doc();
      if (got.body.yjs_state_b64) Y.applyUpdate(d, Buffer.from(got.body.yjs_state_b64, 'base64'));
      return textOf(d) === 'left in a hurry' && (run.service.ctx.storage as unknown) !== null && got.body.yjs_version >= 1;
    }, 15_000, 'the stored state');

    // Two clients keep typing; everything acknowledged survives a restart.
    const a = open(id, owner);
    const b = open(id, editor);
    await a.outcome;
    await b.outcome;
    for (let i = 0; i < 20; i++) (i % 2 ? a : b).doc.getText('t').insert(0, String(i % 10));
    await until(() => a.provider.unsyncedChanges === 0 && b.provider.unsyncedChanges === 0, 15_000, 'acknowledgements');
    await until(() => textOf(a.doc) === textOf(b.doc), 15_000, 'convergence');
    const expected = textOf(a.doc);
    a.close();
    b.close();
    run = await run.restart();
    // Tokens stay valid across the restart: sessions and the signing key live in the data folder.
    const again = open(id, editor);
    expect(await again.outcome).toEqual({ kind: 'synced' });
    expect(textOf(again.doc)).toBe(expected);
    expect(expected.length).toBe('left in a hurry'.length + 20);
  });

  it('keeps updates of a document still open when the service stops', async () => {
    const id = await newDocument();
    const a = open(id, owner);
    await a.outcome;
    a.doc.getText('t').insert(0, 'written just before the stop');
    await until(() => a.provider.unsyncedChanges === 0, 15_000, 'acknowledgement');
    // The client is still connected when the service stops; it is closed before it could reconnect.
    run = await run.restart(() => a.close());
    const got = await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, owner.idToken);
    const d = new Y.Doc();
    Y.applyUpdate(d, Buffer.from(got.body.yjs_state_b64, 'base64'));
    expect(textOf(d)).toBe('written just before the stop');
  });
});
