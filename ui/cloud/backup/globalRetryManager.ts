// One loop for the whole page sends the queued backups again when they are due, and
// tells the user when backing up is paused, delayed or working again.

import type { FailedSnapshotStore } from './failedSnapshotStore';
import type { SnapshotClient } from './snapshotClient';
import type { SyncNotificationService } from './syncNotificationService';

export const RETRY_CHECK_INTERVAL_MS = 5000;
export const CLEANUP_INTERVAL_MS = 60 * 60 * 1000;

export interface RetryRun {
  attempted: number;
  succeeded: number;
  failed: number;
}

export interface GlobalRetryDeps {
  store: FailedSnapshotStore;
  client: SnapshotClient;
  notices: SyncNotificationService;
  isAuthenticated: () => boolean;
  accountId: () => string | null;
  events?: EventTarget;
  start?: boolean;
}

export class GlobalRetryManager {
  private previousParked = 0;
  private breakerHit = false;
  private pendingNotified = 0;
  private loop: ReturnType<typeof setInterval> | null = null;
  private cleanupLoop: ReturnType<typeof setInterval> | null = null;
  private running: Promise<RetryRun> | null = null;

  constructor(private readonly deps: GlobalRetryDeps) {
    deps.events?.addEventListener('online', this.onOnline);
    if (deps.start !== false) this.start();
  }

  start(): void {
    if (this.loop !== null) return;
    this.loop = setInterval(() => void this.pass(), RETRY_CHECK_INTERVAL_MS);
    this.cleanupLoop = setInterval(() => void this.deps.store.cleanup().catch(() => 0), CLEANUP_INTERVAL_MS);
    for (const timer of [this.loop, this.cleanupLoop]) (timer as { unref?: () => void }).unref?.();
  }

  destroy(): void {
    if (this.loop !== null) clearInterval(this.loop);
    if (this.cleanupLoop !== null) clearInterval(this.cleanupLoop);
    this.loop = this.cleanupLoop = null;
    this.deps.events?.removeEventListener('online', this.onOnline);
  }

  getPendingCount(): Promise<number> {
    return this.deps.store.getPendingCount();
  }

  forceRetry(): Promise<RetryRun> {
    return this.retry();
  }

  // One run at a time: the loop and a reconnect never send one entry twice at once.
  retry(): Promise<RetryRun> {
    if (!this.running) this.running = this.retryDue().finally(() => (this.running = null));
    return this.running;
  }

  private async retryDue(): Promise<RetryRun> {
    const run: RetryRun = { attempted: 0, succeeded: 0, failed: 0 };
    if (!this.deps.isAuthenticated()) return run;
    const account = this.deps.accountId();
    for (const entry of await this.deps.store.getDueForRetry()) {
      // Another account's edits wait until that account signs in again.
      if (entry.accountId !== account) continue;
      run.attempted++;
      try {
        const outcome = await this.deps.client.sendBackup({ documentId: entry.documentId, yjsState: entry.yjsState, html: entry.html ?? null, updatedAt: entry.updatedAt });
        if (outcome.ok || outcome.permanent) {
          if (!outcome.ok) console.warn('ℹ️ [Snapshot] Dropping queued snapshot the service refuses for good:', entry.documentId, outcome.error);
          await this.deps.store.updateAfterRetry(entry.id, true);
          run.succeeded++;
        } else {
          await this.deps.store.updateAfterRetry(entry.id, false, outcome.error || 'Retry failed', outcome.retryAfterMs);
          run.failed++;
        }
      } catch (error) {
        await this.deps.store.updateAfterRetry(entry.id, false, error instanceof Error ? error.message : String(error));
        run.failed++;
      }
    }
    return run;
  }

  async pass(): Promise<void> {
    try {
      await this.retry();
      const stats = await this.deps.store.getStats();
      const parked = stats.circuitBreaker;
      if (parked > this.previousParked) {
        console.warn('⚠️ [GlobalRetry] Backups parked after repeated failures:', parked);
        this.deps.notices.notifyCircuitBreakerTriggered();
        this.breakerHit = true;
      }
      if (this.breakerHit && parked === 0) {
        this.deps.notices.notifyRecovery();
        this.breakerHit = false;
      }
      // Told again only when the queue grew since the last notice, not on every pass.
      if (stats.total > 3 && parked === 0 && !this.breakerHit && stats.total > this.previousParked + 2 && stats.total > this.pendingNotified) {
        this.deps.notices.notifyPendingSnapshots(stats.total);
        this.pendingNotified = stats.total;
      }
      if (stats.total === 0) this.pendingNotified = 0;
      this.previousParked = parked;
    } catch (error) {
      console.warn('⚠️ [GlobalRetry] Pass failed:', error);
    }
  }

  private readonly onOnline = () => {
    void (async () => {
      await this.deps.store.resetCircuitBreaker();
      const run = await this.retry();
      if (run.succeeded > 0 && this.breakerHit) {
        this.deps.notices.notifyRecovery();
        this.breakerHit = false;
        this.previousParked = 0;
      }
    })().catch((error) => console.warn('⚠️ [GlobalRetry] Reconnect retry failed:', error));
  };
}
