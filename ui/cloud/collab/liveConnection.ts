// The live connection of one open service document: the collaboration protocol
// over one WebSocket, with the token rules, the reconnect schedule, presence, and
// what a refusal means (a stale token is refreshed, a dead link ends the visit).

import { HocuspocusProvider, HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import type { Awareness } from 'y-protocols/awareness';
import type * as Y from 'yjs';
import type { ConnectionFactory, ConnectionRequest, LiveConnection, PresenceUser } from '../../data/collab/yjsDocumentManager';
import { LINK_END_REASONS, visitFor, type ShareVisit } from './shareVisit';

/** Reconnect schedule: 1 s doubling to 30 s with jitter; 30 s of silence counts as a lost socket. */
export const RECONNECT = {
  delay: 1000,
  initialDelay: 0,
  factor: 2,
  minDelay: 1000,
  maxDelay: 30_000,
  jitter: true,
  messageReconnectTimeout: 30_000,
} as const;

/** How the token and the address are chosen. */
export type ConnectionMode = 'bearer' | 'bearer+link' | 'link' | 'guest';

export interface ConnectionParams {
  url: string;
  token: string;
  mode: ConnectionMode;
}

/**
 * The bearer token when signed in; the share token only for a visit of this
 * document. With both, the bearer is sent and the link rides along in the
 * address, so the service can grant the stronger of membership and link.
 */
export function connectionParams(baseUrl: string, bearer: string | null, visit: ShareVisit | null): ConnectionParams {
  const withLink = visit ? `${baseUrl}${baseUrl.includes('?') ? '&' : '?'}share_token=${encodeURIComponent(visit.token)}` : baseUrl;
  if (bearer) return { url: withLink, token: bearer, mode: visit ? 'bearer+link' : 'bearer' };
  if (visit) return { url: withLink, token: visit.token, mode: 'link' };
  return { url: baseUrl, token: '', mode: 'guest' };
}

/** The part of a provider the connection drives (the real one, or a test's stand-in). */
export interface ProviderHandle {
  readonly awareness: Awareness | null;
  readonly synced: boolean;
  setAwarenessField(key: string, value: unknown): void;
  /** Drops the socket and opens it again; the token is asked for anew. */
  reconnect(): void;
  /** Whether a transaction origin is this provider (remote updates carry it). */
  isOrigin(origin: unknown): boolean;
  destroy(): void;
}

export interface ProviderOptions {
  url: string;
  name: string;
  document: Y.Doc;
  token: () => string;
  maxAttempts: number;
  onAuthenticationFailed(reason: string): void;
  onSyncedChange(synced: boolean): void;
  onConnectionError(detail: unknown): void;
}

export type ProviderFactory = (options: ProviderOptions) => ProviderHandle;

export function hocuspocusProvider(options: ProviderOptions): ProviderHandle {
  const socket = new HocuspocusProviderWebsocket({
    url: options.url,
    ...RECONNECT,
    maxAttempts: options.maxAttempts,
    onClose: ({ event }) => {
      // 1000 is a close we asked for; anything else is a lost or refused socket.
      if (event.code !== 1000) options.onConnectionError(event.code);
    },
  });
  const provider = new HocuspocusProvider({
    websocketProvider: socket,
    name: options.name,
    document: options.document,
    token: options.token,
    onAuthenticationFailed: ({ reason }) => options.onAuthenticationFailed(reason),
    onSynced: ({ state }) => options.onSyncedChange(state),
    onDisconnect: () => options.onSyncedChange(false),
  });
  provider.attach();
  return {
    get awareness() {
      return provider.awareness;
    },
    get synced() {
      return provider.synced;
    },
    setAwarenessField: (key, value) => provider.setAwarenessField(key, value),
    reconnect: () => {
      socket.disconnect();
      void socket.connect().catch((error: unknown) => options.onConnectionError(error));
    },
    isOrigin: (origin) => origin === provider,
    destroy: () => {
      provider.destroy();
      socket.destroy();
    },
  };
}

export interface LiveConnectionDeps {
  websocketUrl(): string;
  bearerToken(): string | null;
  /** The page's one shared token refresh. */
  refresh(): Promise<unknown>;
  shareVisit(documentId: string): ShareVisit | null;
  /** The link behind a visit is dead: end the visit everywhere (keys, local copy, page). */
  endVisit(documentId: string, reason: string): void;
  /** The service no longer lets this account in (removed member): the document goes local-only. */
  accessLost?(documentId: string, reason: string): void;
  createProvider?: ProviderFactory;
}

export type ConnectionState = 'connecting' | 'synced' | 'closed';

/**
 * One document's live connection. A refused bearer token is refreshed through the
 * shared refresh and the same provider reconnects with the new one, so the
 * editor's carets stay bound to one presence; the document's retry count is shared
 * by every attempt, whoever triggers it.
 */
export class CollaborationConnection implements LiveConnection {
  private readonly provider: ProviderHandle;
  private readonly listeners = new Set<() => void>();
  private closed = false;
  readonly mode: ConnectionMode;
  readonly user: PresenceUser;

  constructor(
    private readonly request: ConnectionRequest,
    private readonly deps: LiveConnectionDeps,
  ) {
    const base = request.websocketUrl || deps.websocketUrl();
    const visit = deps.shareVisit(request.documentId);
    const params = connectionParams(base, deps.bearerToken(), visit);
    this.mode = params.mode;
    if (params.mode === 'guest') console.warn('⚠️ [Collab] No token for', request.documentId, '- connecting as guest');
    this.user = request.user ?? { name: 'Anonymous', color: '#3b82f6' };
    // The token is read at each (re)connect: a refresh elsewhere in the page is picked up.
    const token = () => (params.mode === 'link' || params.mode === 'guest' ? params.token : (deps.bearerToken() ?? ''));
    this.provider = (deps.createProvider ?? hocuspocusProvider)({
      url: params.url,
      name: request.documentId,
      document: request.ydoc,
      token,
      maxAttempts: request.maxConnectionAttempts,
      onAuthenticationFailed: (reason) => void this.refused(reason),
      onSyncedChange: () => this.changed(),
      onConnectionError: (detail) => console.error('❌ WebSocket connection error for', request.documentId, detail),
    });
    this.provider.setAwarenessField('user', this.user);
  }

  // Kept after closing: the editor's caret plugin still reads it while it is torn down.
  get awareness(): Awareness | null {
    return this.provider.awareness;
  }

  get state(): ConnectionState {
    if (this.closed) return 'closed';
    return this.provider.synced ? 'synced' : 'connecting';
  }

  /** Remote updates carry the provider as their origin. */
  isOrigin(origin: unknown): boolean {
    return origin !== null && (origin === this || this.provider.isOrigin(origin));
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private async refused(reason: string): Promise<void> {
    if (this.closed) return;
    const id = this.request.documentId;
    const linked = this.mode === 'link' || this.mode === 'bearer+link';
    if (linked && LINK_END_REASONS.has(reason)) {
      console.warn('🚨 [Collab] Share link ended for', id, reason);
      this.drop();
      this.deps.endVisit(id, reason);
      return;
    }
    // Refused although the token was accepted: a refresh cannot bring access back.
    if (reason === 'forbidden') {
      console.warn('🚨 [Collab] Access to', id, 'refused:', reason);
      this.drop();
      this.deps.accessLost?.(id, reason);
      return;
    }
    const retries = this.request.authRetries;
    const max = this.request.maxAuthRetries;
    console.warn(`🔐 [Auth Failed] ${id}: ${reason} (attempt ${retries.count + 1}/${max})`);
    if (retries.count >= max) {
      console.error('🚨 Max auth retries reached for', id);
      this.drop();
      return;
    }
    retries.count += 1;
    try {
      await this.deps.refresh();
    } catch (error) {
      console.error('❌ [Collab] Token refresh failed for', id, error);
      this.drop();
      return;
    }
    if (this.closed) return;
    if (!this.deps.bearerToken()) {
      this.drop();
      return;
    }
    this.provider.reconnect();
    this.provider.setAwarenessField('user', this.user);
  }

  /** Closes for good and leaves the registry: the document stays local-only until reopened. */
  private drop(): void {
    try {
      this.destroy();
    } catch (error) {
      console.error('❌ [Collab] Closing the connection failed for', this.request.documentId, error);
    }
    this.request.drop?.();
  }

  destroy(): void {
    if (this.closed) return;
    this.closed = true;
    try {
      this.provider.destroy();
    } finally {
      this.changed();
      this.listeners.clear();
    }
  }
}

export function createConnectionFactory(deps: LiveConnectionDeps): ConnectionFactory {
  return (request) => new CollaborationConnection(request, deps);
}

/** The visit that applies to a document, from the page's session storage. */
export const currentVisit = (documentId: string): ShareVisit | null => visitFor(documentId);
