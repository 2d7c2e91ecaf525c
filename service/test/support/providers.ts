import { HocuspocusProvider, HocuspocusProviderWebsocket } from '@hocuspocus/provider';
import WebSocket from 'ws';
import * as Y from 'yjs';

export interface Client {
  doc: Y.Doc;
  provider: HocuspocusProvider;
  socket: HocuspocusProviderWebsocket;
  /** Resolves with "synced" or with the refusal reason, whichever comes first. */
  outcome: Promise<{ kind: 'synced' } | { kind: 'refused'; reason: string }>;
  close(): void;
}

/** A real provider over `ws`, as the interface makes it (token, or share token in the address). */
export function connect(wsUrl: string, documentId: string, opts: { token?: string; shareToken?: string; user?: string } = {}): Client {
  const doc = new Y.Doc();
  const url = opts.shareToken ? `${wsUrl}?share_token=${encodeURIComponent(opts.shareToken)}` : wsUrl;
  const socket = new HocuspocusProviderWebsocket({ url, WebSocketPolyfill: WebSocket, maxAttempts: 1, delay: 1000, minDelay: 1000 });
  let settle!: (v: { kind: 'synced' } | { kind: 'refused'; reason: string }) => void;
  const outcome = new Promise<{ kind: 'synced' } | { kind: 'refused'; reason: string }>((resolve) => (settle = resolve));
  const provider = new HocuspocusProvider({
    websocketProvider: socket,
    name: documentId,
    document: doc,
    token: opts.token ?? '',
    onSynced: () => settle({ kind: 'synced' }),
    onAuthenticationFailed: ({ reason }) => settle({ kind: 'refused', reason }),
  });
  provider.attach();
  if (opts.user) provider.setAwarenessField('user', { name: opts.user, color: '#336699' });
  return {
    doc, provider, socket, outcome,
    close() {
      // A socket still handshaking reports its abort as an error event; nobody listens any more once destroyed.
      (socket as unknown as { webSocket?: { on?: (e: string, f: () => void) => void } }).webSocket?.on?.('error', () => {});
      provider.destroy();
      socket.destroy();
    },
  };
}

/** Polls `check` every 20 ms until it holds, failing after `ms`. Bounds are generous: they only decide how long a broken run takes to fail, and a loaded machine can take seconds to deliver a message. */
export async function until(check: () => boolean | Promise<boolean>, ms = 15_000, what = 'condition'): Promise<void> {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`Timed out waiting for ${what}.`);
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function textOf(doc: Y.Doc): string {
  return doc.getText('t').toString();
}

export function stateB64(doc: Y.Doc): string {
  return Buffer.from(Y.encodeStateAsUpdate(doc)).toString('base64');
}
