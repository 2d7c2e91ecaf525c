// The two backup calls. They go straight to the service (not through the API client),
// so a page that is closing can still send one with keep-alive; an expired token is
// renewed through the one shared refresh and the call repeated once.

import { apiPaths } from '../api-types';
import type { SnapshotPayload } from '../../markdown/yjs';
import { syncRequestLimiter, type RequestLimiter } from '../sync/limiter';

// Browsers refuse keep-alive bodies above 64 KB in total per page.
export const KEEPALIVE_MAX_BYTES = 60 * 1024;

export type BackupOutcome =
  | { ok: true }
  | { ok: false; permanent: boolean; error: string; status?: number; retryAfterMs?: number };

export interface SnapshotClientDeps {
  baseUrl: () => string;
  token: () => string | null;
  refresh: () => Promise<unknown>;
  fetch?: typeof fetch;
  limiter?: RequestLimiter;
}

// 4xx answers other than these will not change by asking again.
const RETRYABLE_4XX = new Set([401, 408, 429]);

function retryAfterMs(value: string | null): number | undefined {
  if (!value) return undefined;
  const seconds = Number(value);
  if (Number.isFinite(seconds)) return Math.max(0, seconds * 1000);
  const at = Date.parse(value);
  return Number.isNaN(at) ? undefined : Math.max(0, at - Date.now());
}

export function serviceIdOf(documentId: string): string {
  return documentId.startsWith('doc_') ? documentId.slice(4) : documentId;
}

export class SnapshotClient {
  private readonly fetchImpl: typeof fetch;
  private readonly limiter: RequestLimiter;

  constructor(private readonly deps: SnapshotClientDeps) {
    this.fetchImpl = deps.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.limiter = deps.limiter ?? syncRequestLimiter;
  }

  private async send(path: string, body: string, keepalive: boolean): Promise<BackupOutcome> {
    const attempt = () =>
      this.fetchImpl(this.deps.baseUrl() + path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${this.deps.token() ?? ''}` },
        body,
        keepalive,
      });
    try {
      let response = await this.limiter.run(attempt);
      if (response.status === 401 && !keepalive) {
        try {
          await this.deps.refresh();
        } catch (error) {
          return { ok: false, permanent: false, status: 401, error: 'HTTP 401: session could not be renewed (' + (error instanceof Error ? error.message : String(error)) + ')' };
        }
        response = await this.limiter.run(attempt);
      }
      if (response.ok) return { ok: true };
      const error = `HTTP ${response.status}: ${response.statusText}`;
      const permanent = response.status >= 400 && response.status < 500 && !RETRYABLE_4XX.has(response.status);
      return { ok: false, permanent, error, status: response.status, retryAfterMs: response.status === 429 ? retryAfterMs(response.headers.get('Retry-After')) : undefined };
    } catch (error) {
      return { ok: false, permanent: false, error: error instanceof Error ? error.message : String(error) };
    }
  }

  backupBody(payload: SnapshotPayload): string {
    return JSON.stringify({ yjs_state: payload.yjsState, html: payload.html ?? '', updated_at: new Date(payload.updatedAt).toISOString() });
  }

  sendBackup(payload: SnapshotPayload, options: { keepalive?: boolean } = {}): Promise<BackupOutcome> {
    return this.send(apiPaths.documentSnapshot(serviceIdOf(payload.documentId)), this.backupBody(payload), !!options.keepalive);
  }

  async sendHistory(payload: SnapshotPayload): Promise<boolean> {
    const body = JSON.stringify({ yjs_state_base64: payload.yjsState, note: null, html_preview: payload.html ?? null, type: 'auto' });
    return (await this.send(apiPaths.documentSnapshots(serviceIdOf(payload.documentId)), body, false)).ok;
  }
}
