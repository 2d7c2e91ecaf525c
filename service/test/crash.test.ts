import { spawn, type ChildProcess } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as Y from 'yjs';
import { afterAll, describe, expect, it } from 'vitest';
import { api, cognito, PASSWORD } from './support/harness.js';
import { connect, textOf, until } from './support/providers.js';

const serviceRoot = join(dirname(fileURLToPath(import.meta.url)), '..');

function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const p = (s.address() as { port: number }).port;
      s.close(() => resolve(p));
    });
  });
}

/** The service as its own process, started the way `npm start` does. */
async function launch(env: Record<string, string>, apiUrl: string): Promise<ChildProcess> {
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts'], { cwd: serviceRoot, env: { ...process.env, ...env }, stdio: 'ignore' });
  await until(async () => {
    try {
      return (await fetch(`${apiUrl}/health`)).ok;
    } catch {
      return false;
    }
  }, 120_000, 'the service to start');
  return child;
}

describe('crash durability', () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'quorvel-crash-'));
  let child: ChildProcess | null = null;

  afterAll(() => {
    child?.kill('SIGKILL');
    rmSync(dataDir, { recursive: true, force: true });
  });

  it('keeps an acknowledged update when the process is killed before its next store', async () => {
    const apiPort = await freePort();
    const collabPort = await freePort();
    const apiUrl = `http://127.0.0.1:${apiPort}`;
    const env = { QUORVEL_API_PORT: String(apiPort), QUORVEL_COLLAB_PORT: String(collabPort), QUORVEL_DATA_DIR: dataDir, QUORVEL_DEV: '1' };
    child = await launch(env, apiUrl);

    const identity = `${apiUrl}/identity`;
    const email = 'crash@example.com';
    await cognito(identity, 'SignUp', { ClientId: 'quorvel-local', Username: email, Password: PASSWORD });
    const mail = (await api(apiUrl, 'GET', `/dev/mailbox?to=${email}`)).body.messages.at(-1).text as string;
    await cognito(identity, 'ConfirmSignUp', { ClientId: 'quorvel-local', Username: email, ConfirmationCode: /(\d{6})/.exec(mail)?.[1] });
    const auth = await cognito(identity, 'InitiateAuth', { ClientId: 'quorvel-local', AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD } });
    const token = auth.body.AuthenticationResult.IdToken as string;
    const wsId = randomUUID();
    const docId = randomUUID();
    await api(apiUrl, 'POST', '/api/v1/workspaces', token, { id: wsId, name: 'W' });
    expect((await api(apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, token, { id: docId, title: 'D' })).status).toBe(201);

    const c = connect(`ws://127.0.0.1:${collabPort}`, docId, { token });
    expect(await c.outcome).toEqual({ kind: 'synced' });
    // A second document gets bursts from two clients at once: their updates share log transactions.
    const burstId = randomUUID();
    expect((await api(apiUrl, 'POST', `/api/v1/documents?workspace_id=${wsId}`, token, { id: burstId, title: 'B' })).status).toBe(201);
    const writers = [connect(`ws://127.0.0.1:${collabPort}`, burstId, { token }), connect(`ws://127.0.0.1:${collabPort}`, burstId, { token })];
    for (const w of writers) expect(await w.outcome).toEqual({ kind: 'synced' });
    c.doc.getText('t').insert(0, 'acknowledged, then the power went out');
    for (let i = 0; i < 30; i++) writers.forEach((w, n) => w.doc.getArray<string>('items').push([`${n}:${i}`]));
    await until(() => [c, ...writers].every((x) => x.provider.unsyncedChanges === 0), 30_000, 'the acknowledgements');
    // Killed at once: the debounced store (seconds away) never runs.
    child.kill('SIGKILL');
    for (const x of [c, ...writers]) x.close();
    await new Promise((r) => child?.once('exit', r));

    child = await launch(env, apiUrl);
    const got = await api(apiUrl, 'GET', `/api/v1/documents/${docId}`, token);
    const d = new Y.Doc();
    if (got.body.yjs_state_b64) Y.applyUpdate(d, Buffer.from(got.body.yjs_state_b64, 'base64'));
    expect(textOf(d)).toBe('acknowledged, then the power went out');
    const burst = await api(apiUrl, 'GET', `/api/v1/documents/${burstId}`, token);
    const b = new Y.Doc();
    Y.applyUpdate(b, Buffer.from(String(burst.body.yjs_state_b64 ?? ''), 'base64'));
    const items = b.getArray<string>('items').toArray();
    expect(items).toHaveLength(60);
    for (const n of [0, 1]) expect(items.filter((x) => x.startsWith(`${n}:`))).toEqual(Array.from({ length: 30 }, (_, i) => `${n}:${i}`));
    // Reopening folds the logged update into the stored state.
    const again = connect(`ws://127.0.0.1:${collabPort}`, docId, { token });
    expect(await again.outcome).toEqual({ kind: 'synced' });
    expect(textOf(again.doc)).toBe('acknowledged, then the power went out');
    again.close();
  }, 400_000);
});
