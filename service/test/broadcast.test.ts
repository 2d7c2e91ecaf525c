import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { api, makeUser, startService, type Running, type TestUser } from './support/harness.js';
import { until } from './support/providers.js';
import { RawClient, SYNC, SYNC_STATUS } from './support/rawClient.js';

let run: Running;
let user: TestUser;

beforeAll(async () => {
  run = await startService();
  user = await makeUser(run, 'broadcast@example.com');
});
afterAll(async () => {
  await run.stop();
});

it('sends an update to the other connections of its document, and to its sender only the acknowledgement', async () => {
  const wsId = randomUUID();
  const id = randomUUID();
  expect((await api(run.apiUrl, 'POST', '/api/v1/workspaces', user.idToken, { id: wsId, name: 'W', description: '' })).status).toBe(201);
  expect((await api(run.apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, user.idToken, { id, title: 'D', content: '' })).status).toBe(201);
  const [sender, ...others] = [0, 1, 2].map(() => new RawClient(run.wsUrl, id, user.idToken));
  try {
    await Promise.all([sender, ...others].map((c) => c?.ready));
    const updatesSeen = (c: RawClient) => c.received.filter((m) => m.type === SYNC && m.detail === '2').length;
    const before = [sender, ...others].map((c) => updatesSeen(c as RawClient));
    sender?.insert('hello');
    await until(() => others.every((c) => c.doc.getText('t').toString() === 'hello') && (sender?.of(SYNC_STATUS).includes('1') ?? false), 15_000, 'delivery and acknowledgement');
    // A later message from the sender, answered after anything the update caused, bounds the wait for a stray echo.
    sender?.insert('!');
    await until(() => others.every((c) => c.doc.getText('t').toString() === '!hello'), 15_000, 'the second update');
    others.forEach((c, i) => expect(updatesSeen(c) - (before[i + 1] as number)).toBe(2));
    expect(updatesSeen(sender as RawClient) - (before[0] as number)).toBe(0);
  } finally {
    [sender, ...others].forEach((c) => c?.close());
  }
}, 60_000);
