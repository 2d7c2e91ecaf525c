import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { join } from 'node:path';
import { Access } from './api/access.js';
import { accountRoutes } from './api/account.js';
import { adminRoutes } from './api/admin.js';
import { aiRoutes } from './api/ai.js';
import type { ApiContext } from './api/context.js';
import { documentRoutes } from './api/documents.js';
import { folderRoutes } from './api/folders.js';
import { TokenMinter } from './api/secrets.js';
import { sharingRoutes } from './api/sharing.js';
import { workspaceRoutes } from './api/workspaces.js';
import { CollabServer } from './collab/server.js';
import { DocumentState } from './collab/documentState.js';
import type { ServiceConfig } from './config.js';
import { CognitoError, DEFAULT_LIMITS, IdentityService, type IdentityLimits } from './identity/cognito.js';
import { loadOrCreateSigningKeys } from './identity/keys.js';
import { consoleLogger, LocalMailer, type Logger, type Mailer } from './identity/mailer.js';
import { SmtpMailer } from './identity/smtpMailer.js';
import { TokenService } from './identity/tokens.js';
import { HttpError } from './http/errors.js';
import { parseJsonObject, readBody, Router, send, type Answer, type Request } from './http/router.js';
import { SqliteStorage } from './storage/sqlite.js';
import type { Storage } from './storage/storage.js';
import { newId } from './util/ids.js';

const JSON_LIMIT = 32 * 1024 * 1024;
const IDENTITY_LIMIT = 64 * 1024;
const CORS_HEADERS = [
  'Authorization', 'Content-Type', 'X-Client-Platform', 'X-Device-Id', 'X-User-AI-Key', 'X-Amz-Target',
  'X-Amz-User-Agent', 'X-Amz-Date', 'X-Amz-Security-Token', 'amz-sdk-invocation-id', 'amz-sdk-request', 'Cache-Control',
].join(', ');

export interface ServiceOptions {
  storage?: Storage;
  mailer?: Mailer;
  logger?: Logger;
  limits?: IdentityLimits;
  fetchImpl?: typeof fetch;
}

export interface Service {
  ctx: ApiContext;
  api: Server;
  collab: CollabServer;
  mailer: Mailer;
  /** Starts both listeners; answers the bound ports (0 in the config picks free ones). */
  listen(): Promise<{ apiPort: number; collabPort: number }>;
  close(): Promise<void>;
}

function clientAddress(req: IncomingMessage): string {
  return req.socket.remoteAddress ?? 'unknown';
}

export async function createService(config: ServiceConfig, options: ServiceOptions = {}): Promise<Service> {
  const logger = options.logger ?? consoleLogger;
  const storage = options.storage ?? new SqliteStorage(join(config.dataDir, 'quorvel.sqlite'));
  const keys = await loadOrCreateSigningKeys(config.dataDir);
  const tokens = new TokenService(config, keys, storage);
  const mailer = options.mailer ?? (config.smtp ? new SmtpMailer(config.smtp) : new LocalMailer(logger, config.dev));
  const identity = new IdentityService(config, storage, tokens, mailer, logger, options.limits ?? DEFAULT_LIMITS);
  const ctx: ApiContext = {
    config, storage, tokens, identity, mailer, logger, access: new Access(storage),
    minter: TokenMinter.fromDataDir(config.dataDir), state: new DocumentState(storage),
    fetchImpl: options.fetchImpl ?? fetch,
  };
  const collab = new CollabServer(ctx);
  identity.onSessionsRevoked = (userId) => collab.disconnectUser(userId);

  const router = new Router();
  workspaceRoutes(router, ctx);
  folderRoutes(router, ctx);
  documentRoutes(router, ctx);
  sharingRoutes(router, ctx);
  accountRoutes(router, ctx);
  adminRoutes(router, ctx);
  aiRoutes(router, ctx);

  const issuerPath = new URL(config.issuer).pathname.replace(/\/+$/, '');
  const identityPaths = new Set(['/', issuerPath || '/', `${issuerPath}/`]);
  const jwksPath = `${issuerPath}/.well-known/jwks.json`;

  async function identityAnswer(req: IncomingMessage, res: ServerResponse, target: string): Promise<void> {
    const action = target.startsWith('AWSCognitoIdentityProviderService.') ? target.slice('AWSCognitoIdentityProviderService.'.length) : '';
    const requestId = newId();
    const reply = (status: number, body: unknown, extra: Record<string, string> = {}) =>
      send(res, { status, body, headers: { 'Content-Type': 'application/x-amz-json-1.1', 'x-amzn-RequestId': requestId, ...extra } });
    try {
      const body = await parseJsonObject(await readBody(req, IDENTITY_LIMIT)).catch(() => {
        throw new CognitoError('SerializationException', 'Body is not a JSON object.');
      });
      reply(200, await identity.handle(action, body, clientAddress(req)));
    } catch (err) {
      if (err instanceof CognitoError) {
        reply(err.status, { __type: err.type, message: err.message }, { 'x-amzn-ErrorType': err.type });
        return;
      }
      if (err instanceof HttpError && err.status === 413) {
        reply(400, { __type: 'InvalidParameterException', message: 'Request too large.' }, { 'x-amzn-ErrorType': 'InvalidParameterException' });
        return;
      }
      logger.error(`[identity] ${action} failed: ${(err as Error).stack ?? String(err)}`);
      reply(500, { __type: 'InternalErrorException', message: 'Internal error.' }, { 'x-amzn-ErrorType': 'InternalErrorException' });
    }
  }

  async function handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = new URL(req.url ?? '/', 'http://service.invalid');
    const origin = req.headers.origin;
    if (typeof origin === 'string' && config.allowedOrigins.includes(origin)) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Vary', 'Origin');
      res.setHeader('Access-Control-Allow-Credentials', 'true');
    }
    if (req.method === 'OPTIONS') {
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
      res.setHeader('Access-Control-Allow-Headers', CORS_HEADERS);
      res.setHeader('Access-Control-Max-Age', '600');
      res.writeHead(204);
      res.end();
      return;
    }
    const target = req.headers['x-amz-target'];
    if (req.method === 'POST' && typeof target === 'string' && identityPaths.has(url.pathname)) {
      await identityAnswer(req, res, target);
      return;
    }
    if (req.method === 'GET' && url.pathname === jwksPath) {
      send(res, { status: 200, body: tokens.jwksDocument(), headers: { 'Cache-Control': 'public, max-age=300' } });
      return;
    }
    if (req.method === 'GET' && url.pathname === '/health') {
      send(res, { status: 200, body: { status: 'ok' } });
      return;
    }
    if (config.dev && req.method === 'GET' && url.pathname === '/dev/mailbox' && mailer instanceof LocalMailer) {
      const to = url.searchParams.get('to');
      send(res, { status: 200, body: { messages: to ? mailer.messagesFor(to) : mailer.mailbox } });
      return;
    }

    let answer: Answer;
    try {
      const found = router.match(req.method ?? 'GET', url.pathname);
      if (found === null) throw new HttpError(404, 'Not Found');
      if (found === 'method') throw new HttpError(405, 'Method Not Allowed');
      let cached: Promise<Record<string, unknown>> | null = null;
      const request: Request = {
        method: req.method ?? 'GET', path: url.pathname, params: found.params, query: url.searchParams, headers: req.headers,
        address: clientAddress(req), raw: req,
        json: () => (cached ??= readBody(req, JSON_LIMIT).then(parseJsonObject)),
      };
      answer = await found.handler(request);
    } catch (err) {
      if (err instanceof HttpError) answer = { status: err.status, body: { detail: err.detail } };
      else {
        logger.error(`[api] ${req.method} ${url.pathname} failed: ${(err as Error).stack ?? String(err)}`);
        answer = { status: 500, body: { detail: 'Internal server error' } };
      }
    }
    send(res, answer);
  }

  const api = createServer((req, res) => {
    handle(req, res).catch((err: unknown) => {
      logger.error(`[api] unhandled: ${String(err)}`);
      if (!res.headersSent) send(res, { status: 500, body: { detail: 'Internal server error' } });
      else res.destroy();
    });
  });
  api.requestTimeout = 180_000;

  return {
    ctx, api, collab, mailer,
    async listen() {
      const apiPort = await new Promise<number>((resolve, reject) => {
        api.once('error', reject);
        api.listen(config.apiPort, config.host, () => {
          api.off('error', reject);
          const addr = api.address();
          resolve(typeof addr === 'object' && addr ? addr.port : config.apiPort);
        });
      });
      const collabPort = await collab.listen(config.collabPort, config.host);
      return { apiPort, collabPort };
    },
    async close() {
      await collab.close();
      await new Promise<void>((resolve) => api.close(() => resolve()));
      api.closeAllConnections();
      await storage.close();
    },
  };
}
