// The queue of backups that did not reach the service, kept in the local database so
// that a restart does not lose them. One entry per document: a newer full state
// replaces the older one (it contains it), so repeated failures never pile up.

import { db as defaultDb, type FailedSnapshotRecord, type UnifiedDatabase } from '../../data/database';
import { generateUUID } from '../../data/ids';
import type { SnapshotPayload } from '../../markdown/yjs';
import { backoffDelay } from '../sync/limiter';

export const MAX_RETRIES = 5;
export const BASE_DELAY_MS = 1000;
export const MAX_DELAY_MS = 16_000;
export const JITTER_PERCENT = 0.2;
export const CLEANUP_THRESHOLD_DAYS = 7;
export const CIRCUIT_BREAKER_PAUSE_MS = 60 * 60 * 1000;

export interface FailedSnapshot extends FailedSnapshotRecord {
  yjsState: string;
  html?: string | null;
  updatedAt: number;
  failedAt: number;
  retryCount: number;
  lastError: string;
  nextRetryAt: number;
  // The account that made the edit; the entry is sent only under it.
  accountId: string | null;
}

export interface FailedSnapshotStats {
  total: number;
  dueForRetry: number;
  circuitBreaker: number;
  oldestFailure: Date | null;
}

export class FailedSnapshotStore {
  constructor(
    private readonly db: UnifiedDatabase = defaultDb,
    private readonly now: () => number = Date.now,
    private readonly random: () => number = Math.random,
  ) {}

  private get table() {
    return this.db.failedSnapshots as unknown as import('dexie').Table<FailedSnapshot, string>;
  }

  backoff(attempt: number): number {
    return backoffDelay(attempt, BASE_DELAY_MS, MAX_DELAY_MS, this.random);
  }

  // `dueNow` queues it for the next pass of the retry loop (a page closing).
  async add(payload: SnapshotPayload, error: string, accountId: string | null, options: { dueNow?: boolean; notBefore?: number } = {}): Promise<FailedSnapshot> {
    const now = this.now();
    const nextRetryAt = options.dueNow ? now : Math.max(now + this.backoff(0), options.notBefore ?? 0);
    return this.db.transaction('rw', this.db.failedSnapshots, async () => {
      const existing = (await this.table.where('documentId').equals(payload.documentId).toArray()).sort((a, b) => b.failedAt - a.failedAt);
      const [keep, ...extra] = existing;
      for (const old of extra) await this.table.delete(old.id);
      if (keep && keep.accountId === accountId) {
        // A newer state replaces the older; the retry schedule goes on where it was.
        const next: FailedSnapshot = {
          ...keep,
          yjsState: payload.yjsState,
          html: payload.html ?? null,
          updatedAt: payload.updatedAt,
          lastError: error,
          nextRetryAt: options.dueNow ? now : Math.max(keep.nextRetryAt, options.notBefore ?? 0),
        };
        await this.table.put(next);
        return next;
      }
      if (keep) await this.table.delete(keep.id);
      const entry: FailedSnapshot = {
        id: generateUUID(),
        documentId: payload.documentId,
        yjsState: payload.yjsState,
        html: payload.html ?? null,
        updatedAt: payload.updatedAt,
        failedAt: now,
        retryCount: 0,
        lastError: error,
        nextRetryAt,
        accountId,
      };
      await this.table.put(entry);
      return entry;
    });
  }

  async getDueForRetry(): Promise<FailedSnapshot[]> {
    return this.table.where('nextRetryAt').belowOrEqual(this.now()).toArray();
  }

  // `retryAfterMs` (from the service) overrides the back-off when it is longer.
  async updateAfterRetry(id: string, success: boolean, error?: string, retryAfterMs?: number): Promise<void> {
    if (success) {
      await this.table.delete(id);
      return;
    }
    const entry = await this.table.get(id);
    if (!entry) {
      console.warn('⚠️ [FailedSnapshotStore] Unknown entry:', id);
      return;
    }
    const retryCount = entry.retryCount + 1;
    let nextRetryAt: number;
    if (retryCount >= MAX_RETRIES) {
      console.warn('🚨 [FailedSnapshotStore] Circuit breaker triggered for:', entry.documentId);
      nextRetryAt = this.now() + CIRCUIT_BREAKER_PAUSE_MS;
    } else {
      nextRetryAt = this.now() + Math.max(this.backoff(retryCount), retryAfterMs ?? 0);
    }
    await this.table.update(id, { retryCount, nextRetryAt, lastError: error || 'Unknown error' });
  }

  async remove(id: string): Promise<void> {
    await this.table.delete(id);
  }

  async getPendingCount(): Promise<number> {
    return this.table.count();
  }

  async getCircuitBreakerCount(): Promise<number> {
    return (await this.table.toArray()).filter((e) => e.retryCount >= MAX_RETRIES).length;
  }

  async getByDocument(documentId: string): Promise<FailedSnapshot[]> {
    return this.table.where('documentId').equals(documentId).toArray();
  }

  async resetCircuitBreaker(): Promise<void> {
    const now = this.now();
    const parked = (await this.table.toArray()).filter((e) => e.retryCount >= MAX_RETRIES);
    for (const entry of parked) await this.table.update(entry.id, { retryCount: 0, nextRetryAt: now });
  }

  async cleanup(): Promise<number> {
    const cutoff = this.now() - CLEANUP_THRESHOLD_DAYS * 24 * 60 * 60 * 1000;
    return this.table.where('failedAt').below(cutoff).delete();
  }

  async getStats(): Promise<FailedSnapshotStats> {
    const all = await this.table.toArray();
    const now = this.now();
    const oldest = all.reduce<number | null>((min, e) => (min === null || e.failedAt < min ? e.failedAt : min), null);
    return {
      total: all.length,
      dueForRetry: all.filter((e) => e.nextRetryAt <= now).length,
      circuitBreaker: all.filter((e) => e.retryCount >= MAX_RETRIES).length,
      oldestFailure: oldest === null ? null : new Date(oldest),
    };
  }

  async clearAll(): Promise<void> {
    await this.table.clear();
  }
}

export const failedSnapshotStore = new FailedSnapshotStore();
