import { randomUUID } from 'node:crypto';
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';

const b64 = (d: Y.Doc) => Buffer.from(Y.encodeStateAsUpdate(d)).toString('base64');
const textOf = (state: string) => {
  const d = new Y.Doc();
  Y.applyUpdate(d, Buffer.from(state, 'base64'));
  return d.getText('t').toString();
};
const copyOf = (d: Y.Doc) => {
  const c = new Y.Doc();
  Y.applyUpdate(c, Y.encodeStateAsUpdate(d));
  return c;
};

// Each case starts from a stored document "base" and a local copy that both sides edit.
type Case = {
  name: string;
  // Changes made at the service after the copy was taken (through an unguarded merge).
  atService?: (d: Y.Doc) => void;
  // Changes made in the copy before it is pushed.
  local?: (d: Y.Doc) => void;
  status: number;
  storedText: string;
};

const cases: Case[] = [
  { name: 'the pushed state holds everything stored', local: (d) => d.getText('t').insert(4, ' more'), status: 200, storedText: 'base more' },
  { name: 'nothing changed on either side', status: 200, storedText: 'base' },
  { name: 'an insertion the copy has not seen', atService: (d) => d.getText('t').insert(0, '>'), local: (d) => d.getText('t').insert(4, '!'), status: 409, storedText: '>base' },
  { name: 'only a deletion the copy has not seen', atService: (d) => d.getText('t').delete(0, 1), status: 409, storedText: 'ase' },
];

describe('conflict rule of guarded pushes', () => {
  let run: Running;
  let ann: TestUser;
  let wsId: string;

  beforeAll(async () => {
    run = await startService();
    ann = await makeUser(run, 'ann@example.com');
    wsId = randomUUID();
    await api(run.apiUrl, 'POST', '/api/v1/workspaces', ann.idToken, { id: wsId, name: 'Rules' });
  });
  afterAll(async () => {
    await run.stop();
  });

  for (const c of cases) {
    for (const guard of ['expected_yjs_version', 'batch expected_version'] as const) {
      it(`${c.name} (${guard}) → ${c.status}`, async () => {
        const id = randomUUID();
        const base = new Y.Doc();
        base.getText('t').insert(0, 'base');
        await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id, title: 'Before', content: 'base', yjs_state_b64: b64(base) });
        const copy = copyOf(base);
        if (c.atService) {
          const other = copyOf(base);
          c.atService(other);
          // Unguarded: merges whatever it brings, like a live store or a backup.
          expect((await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, ann.idToken, { yjs_state_b64: b64(other) })).status).toBe(200);
        }
        const before = (await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, ann.idToken)).body;
        c.local?.(copy);
        const fields = { title: 'After', content: copy.getText('t').toString(), yjs_state_b64: b64(copy) };
        let status: number;
        if (guard === 'expected_yjs_version') {
          // The version sent is deliberately old: it no longer decides anything.
          status = (await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, ann.idToken, { ...fields, expected_yjs_version: 0 })).status;
        } else {
          const r = await api(run.apiUrl, 'POST', '/api/v1/documents/batch', ann.idToken, {
            workspace_id: wsId, atomic: false,
            operations: [{ operation: 'update', client_id: `update_${id}`, document_id: id, data: fields, expected_version: 0 }],
          });
          status = r.body.results[0].status === 'success' ? 200 : r.body.results[0].status === 'conflict' ? 409 : 500;
        }
        expect(status).toBe(c.status);
        const after = (await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, ann.idToken)).body;
        expect(textOf(after.yjs_state_b64)).toBe(c.storedText);
        if (c.status === 409) {
          // Nothing of a refused push is applied: metadata, text and state stay.
          expect(after).toMatchObject({ title: 'Before', content: before.content, yjs_version: before.yjs_version, version: before.version });
        } else {
          expect(after).toMatchObject({ title: 'After', content: c.storedText });
        }
      });
    }
  }

  it('a batch cannot create over, or update, a document of someone the caller shares nothing with', async () => {
    const eve = await makeUser(run, `eve-${randomUUID()}@example.com`);
    const eveWs = randomUUID();
    await api(run.apiUrl, 'POST', '/api/v1/workspaces', eve.idToken, { id: eveWs, name: 'Eve' });
    const id = randomUUID();
    const base = new Y.Doc();
    base.getText('t').insert(0, 'private');
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id, title: 'Mine', yjs_state_b64: b64(base) });
    const intruder = new Y.Doc();
    intruder.getText('t').insert(0, 'defaced');
    const data = { id, title: 'Taken', content: 'defaced', content_type: 'markdown', yjs_state_b64: b64(intruder) };
    const r = await api(run.apiUrl, 'POST', '/api/v1/documents/batch', eve.idToken, {
      workspace_id: eveWs, atomic: false,
      operations: [
        { operation: 'create', client_id: 'create_x', document_id: `doc_${id}`, data },
        { operation: 'update', client_id: 'update_x', document_id: id, data, expected_version: 1 },
      ],
    });
    expect(r.body.results.map((x: { status: string }) => x.status)).toEqual(['error', 'error']);
    expect(JSON.stringify(r.body)).not.toContain('Mine');
    const after = (await api(run.apiUrl, 'GET', `/api/v1/documents/${id}`, ann.idToken)).body;
    expect(after.title).toBe('Mine');
    expect(textOf(after.yjs_state_b64)).toBe('private');
  });

  it('a push without a state is metadata only and is never refused', async () => {
    const id = randomUUID();
    const base = new Y.Doc();
    base.getText('t').insert(0, 'kept');
    await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, ann.idToken, { id, title: 'x', yjs_state_b64: b64(base) });
    const r = await api(run.apiUrl, 'PATCH', `/api/v1/documents/${id}`, ann.idToken, { title: 'renamed', expected_yjs_version: 99 });
    expect(r.status).toBe(200);
    expect(r.body.title).toBe('renamed');
    expect(textOf(r.body.yjs_state_b64)).toBe('kept');
  });
});
