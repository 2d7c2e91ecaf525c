// The real cloud service for browser suites: started as a child process with a fresh
// data folder and the development mailbox, behind loopback proxies that a test can
// cut (Playwright's offline switch leaves open WebSockets alone), with the built
// interface served beside it and pointed at the proxies at run time.

import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { REPO_ROOT } from './serve';

const SERVICE_DIR = path.join(REPO_ROOT, 'service');
const UI_DIST = process.env.QUORVEL_UI_DIST ?? path.join(REPO_ROOT, 'ui/dist');

// The service prints this line once both listeners are bound.
const READY = /HTTP API on (http:\/\/127\.0\.0\.1:(\d+)), collaboration socket on (ws:\/\/127\.0\.0\.1:(\d+))/;

export interface CloudOptions {
  idTokenSeconds?: number;
  accessTokenSeconds?: number;
  refreshTokenSeconds?: number;
  /** More environment for the service (QUORVEL_* settings). */
  env?: Record<string, string>;
}

export interface MailMessage {
  to: string;
  subject: string;
  text: string;
}

/** A TCP relay on a loopback port that can be cut like a lost network and restored. */
export class LoopbackProxy {
  private server: net.Server;
  private readonly open = new Set<net.Socket>();
  private cut = false;
  private target = 0;
  port = 0;
  /** Connections accepted (and relayed) so far. */
  connections = 0;

  constructor() {
    this.server = net.createServer((client) => {
      if (this.cut || !this.target) {
        client.destroy();
        return;
      }
      this.connections++;
      const upstream = net.connect(this.target, '127.0.0.1');
      for (const socket of [client, upstream]) {
        this.open.add(socket);
        socket.on('close', () => this.open.delete(socket));
        socket.on('error', () => {
          client.destroy();
          upstream.destroy();
        });
      }
      client.pipe(upstream).pipe(client);
    });
  }

  listen(): Promise<number> {
    return new Promise((resolve) =>
      this.server.listen(0, '127.0.0.1', () => {
        this.port = (this.server.address() as net.AddressInfo).port;
        resolve(this.port);
      }),
    );
  }

  forwardTo(port: number): void {
    this.target = port;
  }

  /** Drops every open connection and refuses new ones until restore(). */
  cutOff(): void {
    this.cut = true;
    for (const socket of this.open) socket.destroy();
  }

  restore(): void {
    this.cut = false;
  }

  close(): Promise<void> {
    this.cutOff();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
};

/** The built interface over loopback HTTP, like a web deployment: every path without a file gets the entry page. */
async function serveInterface(dist: string, cloudConfig: Record<string, string>, connectSources: string[]): Promise<{ server: http.Server; url: string }> {
  const entry = readFileSync(path.join(dist, 'index.html'), 'utf8');
  const meta = `<meta name="quorvel-cloud" content="${JSON.stringify(cloudConfig).replace(/&/g, '&amp;').replace(/"/g, '&quot;')}">`;
  const page = entry.replace('<head>', `<head>\n    ${meta}`);
  // The same strictness as the desktop window, with exactly the configured service addresses.
  const policy = [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    `connect-src 'self' ${connectSources.join(' ')}`,
    "object-src 'none'",
    "base-uri 'self'",
  ].join('; ');
  const root = path.resolve(dist);
  const server = http.createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = path.resolve(root, `.${pathname}`);
    const inside = file.startsWith(root + path.sep);
    if (inside && existsSync(file) && statSync(file).isFile() && pathname !== '/index.html') {
      res.writeHead(200, { 'Content-Type': CONTENT_TYPES[path.extname(file)] ?? 'application/octet-stream', 'Content-Security-Policy': policy });
      res.end(readFileSync(file));
      return;
    }
    if (path.extname(pathname)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Security-Policy': policy, 'Cache-Control': 'no-store' });
    res.end(page);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', () => resolve()));
  return { server, url: `http://127.0.0.1:${(server.address() as net.AddressInfo).port}/` };
}

export interface Cloud {
  /** The interface, pointed at the proxies: open routes relative to it. */
  appUrl: string;
  /** API base as the page sees it (through the proxy). */
  apiUrl: string;
  identityUrl: string;
  wsUrl: string;
  /** The service itself, bypassing the proxy (for the test's own calls). */
  directApiUrl: string;
  apiProxy: LoopbackProxy;
  collabProxy: LoopbackProxy;
  /** Everything the service printed. */
  log(): string;
  mail(to: string): Promise<MailMessage[]>;
  /** The six-digit code of the newest message to `to` that matches `subject`, waiting for it. */
  latestCode(to: string, subject?: RegExp, after?: number): Promise<string>;
  /** One identity action sent straight to the service. */
  identity<T = Record<string, unknown>>(action: string, body: Record<string, unknown>): Promise<T>;
  stop(): Promise<void>;
}

function startService(env: Record<string, string>): Promise<{ child: ChildProcess; apiPort: number; collabPort: number; output: () => string }> {
  const tsx = path.join(SERVICE_DIR, 'node_modules/.bin/tsx');
  if (!existsSync(tsx)) return Promise.reject(new Error(`service dependencies missing: run npm ci in ${SERVICE_DIR}`));
  const child = spawn(tsx, ['src/main.ts'], { cwd: SERVICE_DIR, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the service did not report its ports within 90 s:\n${output}`));
    }, 90_000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const match = READY.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve({ child, apiPort: Number(match[2]), collabPort: Number(match[4]), output: () => output });
      }
    };
    child.stdout!.on('data', onData);
    child.stderr!.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the service exited with ${code}:\n${output}`));
    });
  });
}

/** Starts the service, its proxies and the served interface. */
export async function startCloud(options: CloudOptions = {}): Promise<Cloud> {
  if (!existsSync(path.join(UI_DIST, 'index.html'))) throw new Error(`interface not built: ${UI_DIST} (run npx vite build in ui/)`);
  const apiProxy = new LoopbackProxy();
  const collabProxy = new LoopbackProxy();
  const apiPort = await apiProxy.listen();
  const collabPort = await collabProxy.listen();
  const apiUrl = `http://127.0.0.1:${apiPort}`;
  const wsUrl = `ws://127.0.0.1:${collabPort}`;
  const ui = await serveInterface(UI_DIST, { apiBaseUrl: apiUrl, collaborationUrl: wsUrl, identityEndpoint: `${apiUrl}/identity` }, [apiUrl, wsUrl]);
  const origin = ui.url.replace(/\/$/, '');
  const dataDir = mkdtempSync(path.join(os.tmpdir(), 'quorvel-cloud-'));
  let service: Awaited<ReturnType<typeof startService>>;
  try {
    service = await startService({
      QUORVEL_SERVICE_HOST: '127.0.0.1',
      QUORVEL_API_PORT: '0',
      QUORVEL_COLLAB_PORT: '0',
      QUORVEL_DATA_DIR: dataDir,
      QUORVEL_DEV: '1',
      QUORVEL_PUBLIC_URL: apiUrl,
      QUORVEL_APP_URL: origin,
      QUORVEL_ALLOWED_ORIGINS: origin,
      QUORVEL_ID_TOKEN_SECONDS: String(options.idTokenSeconds ?? 3600),
      QUORVEL_ACCESS_TOKEN_SECONDS: String(options.accessTokenSeconds ?? 3600),
      QUORVEL_REFRESH_TOKEN_SECONDS: String(options.refreshTokenSeconds ?? 30 * 24 * 3600),
      ...options.env,
    });
  } catch (error) {
    ui.server.close();
    await apiProxy.close();
    await collabProxy.close();
    rmSync(dataDir, { recursive: true, force: true });
    throw error;
  }
  apiProxy.forwardTo(service.apiPort);
  collabProxy.forwardTo(service.collabPort);
  const directApiUrl = `http://127.0.0.1:${service.apiPort}`;

  const mail = async (to: string): Promise<MailMessage[]> => {
    const answer = await fetch(`${directApiUrl}/dev/mailbox?to=${encodeURIComponent(to)}`);
    return ((await answer.json()) as { messages: MailMessage[] }).messages;
  };

  return {
    appUrl: ui.url,
    apiUrl,
    identityUrl: `${apiUrl}/identity`,
    wsUrl,
    directApiUrl,
    apiProxy,
    collabProxy,
    log: () => service.output(),
    mail,
    async latestCode(to, subject = /./, after = 0) {
      const deadline = Date.now() + 30_000;
      for (;;) {
        const messages = (await mail(to)).slice(after).filter((m) => subject.test(m.subject));
        const code = messages.at(-1)?.text.match(/\b(\d{6})\b/)?.[1];
        if (code) return code;
        if (Date.now() > deadline) throw new Error(`no mail matching ${subject} reached ${to}`);
        await new Promise((r) => setTimeout(r, 200));
      }
    },
    async identity(action, body) {
      const answer = await fetch(`${directApiUrl}/identity`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': `AWSCognitoIdentityProviderService.${action}` },
        body: JSON.stringify({ ClientId: 'quorvel-local', ...body }),
      });
      const data = (await answer.json()) as Record<string, unknown>;
      if (!answer.ok) throw new Error(`${action}: ${String(data.__type)} ${String(data.message)}`);
      return data as never;
    },
    async stop() {
      await new Promise<void>((resolve) => {
        if (service.child.exitCode !== null) return resolve();
        service.child.once('exit', () => resolve());
        service.child.kill('SIGTERM');
      });
      await apiProxy.close();
      await collabProxy.close();
      ui.server.closeAllConnections();
      await new Promise<void>((resolve) => ui.server.close(() => resolve()));
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** TOTP codes from the service's own library, so a test enrols and answers exactly as an authenticator app would. */
export interface Authenticator {
  generate(secret: string): string;
  clone(options: { epoch: number }): Authenticator;
}

export function totp(): Authenticator {
  const load = createRequire(path.join(SERVICE_DIR, 'package.json'));
  return (load('otplib') as { authenticator: Authenticator }).authenticator;
}
