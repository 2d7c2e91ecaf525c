import { Hocuspocus, type Connection, type onAuthenticatePayload } from '@hocuspocus/server';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { WebSocketServer, type WebSocket } from 'ws';
import * as decoding from 'lib0/decoding';
import * as Y from 'yjs';
import type { ApiContext } from '../api/context.js';
import { can, level, LINK_MODES, type Role } from '../api/roles.js';
import { TokenError } from '../identity/tokens.js';
import './broadcast.js';
import { dropSocket } from './documentState.js';

/** Hocuspocus message types a read-only connection may not send: awareness (1) and broadcast stateless (6). */
const READ_ONLY_DROPPED = new Set([1, 6]);

export interface CollabContext {
  userId: string | null;
  role: Role;
  readOnly: boolean;
  via: 'member' | 'share_link';
  /** The link a share-link connection came through. */
  linkId?: string;
}

/** How many of a socket's first messages are copied out of the read buffers they arrived in (see accept). */
const EARLY_MESSAGES = 8;

/** Refuses a connection; Hocuspocus sends `reason` to the client. The empty message keeps its own log quiet. */
class Refusal extends Error {
  constructor(readonly reason: string) {
    super('');
  }
}

function messageHeader(data: unknown): { documentName: string; type: number } | null {
  try {
    const bytes = data instanceof Uint8Array ? data : Buffer.isBuffer(data) ? data : Array.isArray(data) ? Buffer.concat(data) : null;
    if (!bytes) return null;
    const decoder = decoding.createDecoder(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
    const documentName = decoding.readVarString(decoder);
    return { documentName, type: decoding.readVarUint(decoder) };
  } catch {
    return null;
  }
}

/** The Yjs update inside a sync message (step 2 or update), or null for every other message. */
function syncUpdateOf(data: Uint8Array): Uint8Array | null {
  try {
    const decoder = decoding.createDecoder(data);
    decoding.readVarString(decoder);
    const type = decoding.readVarUint(decoder);
    if (type !== 0 && type !== 4) return null;
    const syncType = decoding.readVarUint(decoder);
    if (syncType !== 1 && syncType !== 2) return null;
    return decoding.readVarUint8Array(decoder);
  } catch {
    return null;
  }
}

/**
 * The collaboration socket: Hocuspocus on our own HTTP server so it binds only the
 * configured address. Each connection is authenticated with a bearer ID token or a
 * share token; viewers, commenters and view/comment links are read-only, and their
 * awareness is not relayed either.
 */
export class CollabServer {
  readonly hocuspocus: Hocuspocus;
  readonly http: Server;
  private readonly wss: WebSocketServer;
  /** Per upgrade request: the documents this socket may only read. */
  private readonly readOnlyDocs = new WeakMap<IncomingMessage, Set<string>>();
  /** Per document connection: the log write of its latest update, which its later messages wait for. */
  private readonly lastWrite = new WeakMap<Connection, Promise<void>>();

  constructor(private readonly ctx: ApiContext) {
    this.hocuspocus = new Hocuspocus({
      quiet: true,
      // Stores only fold the update log into the stored state (the log keeps updates durable),
      // and each rewrites the whole state: a busy document is stored every few seconds, not per burst.
      debounce: 3000,
      maxDebounce: 15000,
      onAuthenticate: (data) => this.authenticate(data),
      onLoadDocument: async ({ documentName, document }) => {
        await ctx.state.load(documentName, document);
        return document;
      },
      beforeHandleMessage: async ({ connection, documentName, update }) => {
        if (connection.readOnly) return;
        const logged = syncUpdateOf(update);
        const previous = this.lastWrite.get(connection);
        if (logged) {
          // Waits for the previous update too: a refused write refuses the later updates, which may build on it.
          const own = ctx.state.journal(documentName, logged);
          const written = previous ? Promise.all([previous, own]).then(() => undefined) : own;
          this.lastWrite.set(connection, written);
          await written;
        } else if (previous) {
          await previous;
        }
      },
      onStoreDocument: async ({ documentName, document }) => {
        await ctx.state.storeLive(documentName, document);
      },
      afterUnloadDocument: async ({ documentName }) => {
        await ctx.state.unloaded(documentName);
      },
    });
    ctx.state.attach(this.hocuspocus);
    this.wss = new WebSocketServer({ noServer: true, maxPayload: 32 * 1024 * 1024 });
    this.http = createServer((_req, res) => {
      res.writeHead(426, { 'Content-Type': 'text/plain' });
      res.end('This endpoint speaks WebSocket only.\n');
    });
    this.http.on('upgrade', (req, socket, head) => {
      this.wss.handleUpgrade(req, socket, head, (ws) => this.accept(ws, req));
    });
  }

  private accept(ws: WebSocket, upgrade: IncomingMessage): void {
    // Hocuspocus keeps the request as long as the socket lives, for its address and headers;
    // the parser state, raw header list and stream buffers of the real one would stay with it.
    const req = { url: upgrade.url, method: upgrade.method, headers: upgrade.headers, socket: { remoteAddress: upgrade.socket.remoteAddress } } as IncomingMessage;
    const readOnly = new Set<string>();
    this.readOnlyDocs.set(req, readOnly);
    // Messages queued before authentication are re-emitted afterwards, so this filter sees every message once the role is known.
    // Hocuspocus also keeps those first messages for the socket's lifetime: they get their own
    // copies, or each would hold on to the whole network read it was sliced from.
    let early = EARLY_MESSAGES;
    const emit = ws.emit.bind(ws);
    ws.emit = ((event: string | symbol, ...args: unknown[]) => {
      if (event === 'message' && early > 0) {
        early -= 1;
        if (args[0] instanceof Uint8Array) args[0] = new Uint8Array(args[0]);
      }
      if (event === 'message' && readOnly.size > 0) {
        const header = messageHeader(args[0]);
        if (header && readOnly.has(header.documentName) && READ_ONLY_DROPPED.has(header.type)) return false;
      }
      return emit(event, ...args);
    }) as typeof ws.emit;
    this.hocuspocus.handleConnection(ws, req);
  }

  private async authenticate(data: onAuthenticatePayload): Promise<CollabContext> {
    try {
      return await this.authorise(data);
    } catch (err) {
      if (err instanceof Refusal) this.ctx.logger.info(`[collab] refused ${data.documentName}: ${err.reason}`);
      throw err;
    }
  }

  private async authorise(data: onAuthenticatePayload): Promise<CollabContext> {
    const { documentName, token: sent, requestParameters, connectionConfig, request } = data;
    const doc = await this.ctx.storage.get('documents', documentName);
    const shareToken = requestParameters.get('share_token');
    // A visitor without an account sends the link's token as its token too: that is no bearer.
    const token = sent && sent !== shareToken ? sent : '';
    let context: CollabContext | null = null;
    let userId: string | null = null;
    if (token) {
      try {
        ({ sub: userId } = await this.ctx.tokens.verifyIdToken(token));
      } catch (err) {
        if (err instanceof TokenError) throw new Refusal('invalid-token');
        throw err;
      }
      const role = doc ? await this.ctx.access.documentRole(userId, doc) : null;
      if (role) context = { userId, role, readOnly: !can.edit(role), via: 'member' };
    }
    if (shareToken && (!context || !can.edit(context.role))) {
      const check = await this.ctx.access.checkShareToken(shareToken);
      if (!check.valid) {
        if (!context) throw new Refusal(check.reason);
      } else if (check.link.document_id !== documentName) {
        if (!context) throw new Refusal('invalid_token');
      } else {
        const role = LINK_MODES[check.mode];
        // The stronger of membership and link; a link alone never writes without an account.
        if (!context || level(role) > level(context.role)) {
          context = { userId, role, readOnly: !userId || !can.edit(role), via: 'share_link', linkId: check.link.id };
        }
      }
    }
    if (!context || !doc) throw new Refusal(token ? 'forbidden' : 'unauthenticated');
    this.ctx.logger.info(`[collab] ${documentName}: ${context.via} ${context.role}${context.readOnly ? ' (read-only)' : ''}`);
    if (context.readOnly) {
      connectionConfig.readOnly = true;
      this.readOnlyDocs.get(request)?.add(documentName);
    }
    return context;
  }

  /** Closes every live connection a user opened with a bearer token (their sessions ended). */
  disconnectUser(userId: string): void {
    for (const doc of this.hocuspocus.documents.values()) {
      for (const connection of doc.getConnections()) {
        if ((connection.context as CollabContext | undefined)?.userId === userId) dropSocket(connection, 4401, 'revoked');
      }
    }
  }

  listen(port: number, host: string): Promise<number> {
    return new Promise((resolve, reject) => {
      this.http.once('error', reject);
      this.http.listen(port, host, () => {
        this.http.off('error', reject);
        const addr = this.http.address();
        resolve(typeof addr === 'object' && addr ? addr.port : port);
      });
    });
  }

  /** Writes every loaded document, then closes all sockets. */
  async close(): Promise<void> {
    await this.ctx.state.flushAll();
    this.hocuspocus.closeConnections();
    // Closing runs the store and unload hooks; let them finish before storage goes away.
    const end = Date.now() + 3000;
    while (this.hocuspocus.getDocumentsCount() > 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 10));
    for (const ws of this.wss.clients) ws.terminate();
    this.wss.close();
    await new Promise<void>((resolve) => this.http.close(() => resolve()));
    this.http.closeAllConnections?.();
  }
}
