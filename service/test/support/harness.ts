import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createService, type Service, type ServiceOptions } from '../../src/app.js';
import { loadConfig, type ServiceConfig } from '../../src/config.js';
import { LocalMailer, silentLogger } from '../../src/identity/mailer.js';

export interface Running {
  service: Service;
  config: ServiceConfig;
  mailer: LocalMailer;
  apiUrl: string;
  identityUrl: string;
  wsUrl: string;
  dataDir: string;
  stop(): Promise<void>;
  /** Closes the service, runs `between`, and starts a new one on the same data folder and ports. */
  restart(between?: () => void | Promise<void>): Promise<Running>;
}

/** Starts a real service on free loopback ports with a throwaway data folder. */
export async function startService(
  overrides: Partial<ServiceConfig> = {},
  options: ServiceOptions = {},
  reuse?: { dataDir: string; apiPort: number; collabPort: number },
): Promise<Running> {
  const dataDir = reuse?.dataDir ?? mkdtempSync(join(tmpdir(), 'quorvel-svc-'));
  const base = loadConfig({}, {});
  const apiPort = reuse?.apiPort ?? 0;
  const config: ServiceConfig = {
    ...base, host: '127.0.0.1', apiPort, collabPort: reuse?.collabPort ?? 0, dataDir, dev: true,
    aiServerKey: null, smtp: null, adminEmails: [], ...overrides,
  };
  // The issuer must name the real port, which is known only after listening; bind first on a probe when needed.
  if (apiPort === 0) {
    const { createServer } = await import('node:net');
    const port = await new Promise<number>((resolve) => {
      const s = createServer();
      s.listen(0, '127.0.0.1', () => {
        const p = (s.address() as { port: number }).port;
        s.close(() => resolve(p));
      });
    });
    config.apiPort = port;
  }
  config.publicUrl = `http://127.0.0.1:${config.apiPort}`;
  config.issuer = overrides.issuer ?? `${config.publicUrl}/identity`;
  const mailer = (options.mailer as LocalMailer | undefined) ?? new LocalMailer(silentLogger, true);
  // With SMTP configured the service makes its own mailer; the local one then stays empty.
  const service = await createService(config, { logger: silentLogger, ...options, ...(config.smtp ? {} : { mailer }) });
  const ports = await service.listen();
  const running: Running = {
    service, config, mailer, dataDir,
    apiUrl: `http://127.0.0.1:${ports.apiPort}`,
    identityUrl: `http://127.0.0.1:${ports.apiPort}/identity`,
    wsUrl: `ws://127.0.0.1:${ports.collabPort}`,
    async stop() {
      await service.close();
      if (!reuse) rmSync(dataDir, { recursive: true, force: true });
    },
    async restart(between) {
      await service.close();
      await between?.();
      const next = await startService(overrides, { ...options, mailer }, { dataDir, apiPort: ports.apiPort, collabPort: ports.collabPort });
      // Keep-alive sockets pooled by fetch still point at the old server; use them up before tests go on.
      for (let i = 0; i < 20; i++) {
        try {
          await fetch(`${next.apiUrl}/health`);
          break;
        } catch {
          await new Promise((r) => setTimeout(r, 10));
        }
      }
      return next;
    },
  };
  return running;
}

export interface Reply {
  status: number;
  body: any;
}

export async function api(base: string, method: string, path: string, token?: string | null, body?: unknown, headers: Record<string, string> = {}): Promise<Reply> {
  const res = await fetch(base + path, {
    method,
    headers: {
      ...(body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
      ...headers,
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

export async function cognito(identityUrl: string, action: string, body: unknown): Promise<Reply> {
  const res = await fetch(identityUrl, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': `AWSCognitoIdentityProviderService.${action}` },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
}

/** The newest six-digit code mailed to `to`. */
export function lastCode(mailer: LocalMailer, to: string): string {
  const mails = mailer.messagesFor(to);
  const text = mails[mails.length - 1]?.text ?? '';
  const m = /\b(\d{6})\b/.exec(text);
  if (!m) throw new Error(`No code was mailed to ${to}.`);
  return m[1] as string;
}

export interface TestUser {
  email: string;
  password: string;
  sub: string;
  idToken: string;
  accessToken: string;
  refreshToken: string;
}

export const PASSWORD = 'Corr3ct-Horse!';

/** Signs up, confirms by mailed code and signs in through the identity endpoint. */
export async function makeUser(run: Running, email: string, password = PASSWORD): Promise<TestUser> {
  const clientId = run.config.clientId;
  const up = await cognito(run.identityUrl, 'SignUp', { ClientId: clientId, Username: email, Password: password, UserAttributes: [{ Name: 'email', Value: email }] });
  if (up.status !== 200) throw new Error(`SignUp failed: ${JSON.stringify(up.body)}`);
  const conf = await cognito(run.identityUrl, 'ConfirmSignUp', { ClientId: clientId, Username: email, ConfirmationCode: lastCode(run.mailer, email) });
  if (conf.status !== 200) throw new Error(`ConfirmSignUp failed: ${JSON.stringify(conf.body)}`);
  const auth = await cognito(run.identityUrl, 'InitiateAuth', { ClientId: clientId, AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: email, PASSWORD: password } });
  if (auth.status !== 200) throw new Error(`InitiateAuth failed: ${JSON.stringify(auth.body)}`);
  const r = auth.body.AuthenticationResult;
  return { email, password, sub: up.body.UserSub, idToken: r.IdToken, accessToken: r.AccessToken, refreshToken: r.RefreshToken };
}
