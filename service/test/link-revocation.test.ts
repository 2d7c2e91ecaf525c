import { randomUUID } from 'node:crypto';
import { HocuspocusProvider, HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import WebSocket from 'ws';
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { until } from './support/providers.js';

// A link visitor's provider reconnects after the service drops it; the reconnect must
// be refused with the link's reason so the visitor can end the visit.
describe('revoking a share link', () => {
  let run: Running;
  let owner: TestUser;
  beforeAll(async () => {
    run = await startService();
    owner = await makeUser(run, 'revoker@example.com');
  });
  afterAll(async () => {
    await run.stop();
  });

  it('closes open link sockets and refuses their reconnect as revoked', async () => {
    const ws = randomUUID();
    expect((await api(run.apiUrl, 'POST', '/api/v1/workspaces', owner.idToken, { id: ws, name: 'W' })).status).toBe(201);
    const id = randomUUID();
    expect((await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${ws}`, owner.idToken, { id, title: 'T', content: '' })).status).toBe(201);
    const link = await api(run.apiUrl, 'POST', `/api/v1/documents/${id}/share-links`, owner.idToken, { expires_at: null, max_uses: null });
    const token = link.body.token as string;
    const socket = new HocuspocusProviderWebsocket({ url: `${run.wsUrl}?share_token=${encodeURIComponent(token)}`, WebSocketPolyfill: WebSocket, maxAttempts: 10, delay: 200, minDelay: 200 });
    const refusals: string[] = [];
    let synced = false;
    const provider = new HocuspocusProvider({
      websocketProvider: socket,
      name: id,
      document: new Y.Doc(),
      token,
      onSynced: () => (synced = true),
      onAuthenticationFailed: ({ reason }) => refusals.push(reason),
    });
    provider.attach();
    try {
      await until(() => synced, 15_000, 'the visitor to sync');
      expect((await api(run.apiUrl, 'DELETE', `/api/v1/documents/${id}/share-links/${link.body.link_id}`, owner.idToken)).status).toBe(204);
      await until(() => refusals.length > 0, 15_000, 'the reconnect to be refused');
      expect(refusals[0]).toBe('revoked');
    } finally {
      provider.destroy();
      socket.destroy();
    }
  });
});
