// Child process for the room benchmark: our full service (SQLite, auth, Hocuspocus) with
// one user, one workspace and the rooms as documents. Talks to the parent over IPC.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomUUID } from 'node:crypto';
import { createService } from '../src/app.js';
import { loadConfig } from '../src/config.js';
import { LocalMailer, silentLogger } from '../src/identity/mailer.js';

const rooms = Number(process.env.BENCH_ROOMS ?? 500);
const dataDir = mkdtempSync(join(tmpdir(), 'quorvel-bench-'));
const config = loadConfig({}, { host: '127.0.0.1', apiPort: 0, collabPort: 0, dataDir, dev: true });
const mailer = new LocalMailer(silentLogger, true);
const service = await createService(config, { logger: silentLogger, mailer, limits: { signInPerWindow: 1000, codePerWindow: 1000, windowMs: 60_000, codeAttempts: 5 } });
const { collabPort } = await service.listen();
const { identity, storage } = service.ctx;

const email = 'bench@example.com';
const password = 'Bench-Passw0rd!';
const up = await identity.handle('SignUp', { ClientId: config.clientId, Username: email, Password: password }, '127.0.0.1');
const code = /(\d{6})/.exec(mailer.messagesFor(email).at(-1)?.text ?? '')?.[1];
await identity.handle('ConfirmSignUp', { ClientId: config.clientId, Username: email, ConfirmationCode: code }, '127.0.0.1');
const auth = await identity.handle('InitiateAuth', { ClientId: config.clientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } }, '127.0.0.1');
const token = (auth.AuthenticationResult as { IdToken: string }).IdToken;
const userId = String(up.UserSub);
const wsId = randomUUID();
const now = Date.now();
await storage.insert('workspaces', { id: wsId, name: 'Bench', description: '', owner_id: userId, created_at: now, updated_at: now });
const ids: string[] = [];
for (let i = 0; i < rooms; i++) {
  const id = randomUUID();
  ids.push(id);
  await storage.insert('documents', {
    id, workspace_id: wsId, folder_id: null, title: `Room ${i}`, content: '', content_type: 'markdown', tags: [], owner_id: userId,
    created_at: now, updated_at: now, last_opened_at: null, version: 1, yjs_version: 0, yjs_state: null,
  });
}

process.on('message', async (msg: { kind: string }) => {
  if (msg.kind === 'rss') {
    (globalThis as { gc?: () => void }).gc?.();
    process.send?.({ kind: 'rss', rss: process.memoryUsage().rss, heap: process.memoryUsage().heapUsed, rooms: service.collab.hocuspocus.getDocumentsCount() });
  } else if (msg.kind === 'stop') {
    await service.close();
    rmSync(dataDir, { recursive: true, force: true });
    process.exit(0);
  }
});
process.send?.({ kind: 'ready', url: `ws://127.0.0.1:${collabPort}`, token, rooms: ids });
