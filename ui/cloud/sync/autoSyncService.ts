// Sends the edits of linked documents without a manual push: an edit queues its
// document after a quiet spell, and the queue is worked through one entry at a time
// whenever the user is signed in, sync is on and the network is there.

import { db as defaultDb, type UnifiedDatabase } from '../../data/database';
import { nowIso } from '../../data/records';
import { accountSource as defaultAccountSource, type AccountSource } from '../session-store';
import { isGlobalSyncEnabled as defaultGlobalSyncEnabled } from './globalSyncMode';
import { backoffDelay } from './limiter';
import { networkStatusMonitor, type NetworkStatusMonitor } from './networkStatus';
import { selectiveSyncService, type SelectiveSyncService, type SyncResult } from './selectiveSyncService';
import { getSyncMode, syncModeService, type SyncModeService } from './syncModeService';

export const AUTO_SYNC_DEBOUNCE_MS = 2000;
export const AUTO_SYNC_MAX_ATTEMPTS = 3;
export const AUTO_SYNC_PAUSE_MS = 100;
export const AUTO_SYNC_RETRY_BASE_MS = 2000;
export const AUTO_SYNC_RETRY_MAX_MS = 60_000;
export const AUTO_SYNC_LOGIN_DELAY_MS = 1000;
export const QUEUE_PROCESSED_EVENT = 'sync:queue-processed';

export interface QueueEntry {
  documentId: string;
  addedAt: number;
  retryCount: number;
  lastError?: string;
  // Not tried again before this time (after a failure).
  notBefore?: number;
}

export interface AutoSyncStats {
  totalSynced: number;
  totalFailed: number;
  lastSyncAt: number | null;
  pendingCount: number;
}

export interface AutoSyncDeps {
  db?: UnifiedDatabase;
  account?: AccountSource;
  sync?: Pick<SelectiveSyncService, 'pushDocument' | 'findRecord'>;
  modes?: Pick<SyncModeService, 'getPendingSyncDocuments'>;
  network?: NetworkStatusMonitor;
  isGlobalSyncEnabled?: () => boolean;
  events?: EventTarget;
  random?: () => number;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class AutoSyncService {
  private readonly db: UnifiedDatabase;
  private readonly account: AccountSource;
  private readonly sync: Pick<SelectiveSyncService, 'pushDocument' | 'findRecord'>;
  private readonly modes: Pick<SyncModeService, 'getPendingSyncDocuments'>;
  private readonly network: NetworkStatusMonitor;
  private readonly globalSyncEnabled: () => boolean;
  private readonly events: EventTarget | undefined;
  private readonly random: () => number;
  private readonly queue = new Map<string, QueueEntry>();
  private readonly debounce = new Map<string, ReturnType<typeof setTimeout>>();
  private stats: AutoSyncStats = { totalSynced: 0, totalFailed: 0, lastSyncAt: null, pendingCount: 0 };
  private running: Promise<void> | null = null;
  private runTimer: ReturnType<typeof setTimeout> | null = null;
  private unsubscribe: (() => void) | null = null;
  // Bumped at sign-out, so a run that started before it writes nothing after it.
  private generation = 0;

  constructor(deps: AutoSyncDeps = {}) {
    this.db = deps.db ?? defaultDb;
    this.account = deps.account ?? defaultAccountSource;
    this.sync = deps.sync ?? selectiveSyncService;
    this.modes = deps.modes ?? syncModeService;
    this.network = deps.network ?? networkStatusMonitor;
    this.globalSyncEnabled = deps.isGlobalSyncEnabled ?? defaultGlobalSyncEnabled;
    this.events = deps.events ?? (typeof window !== 'undefined' ? window : undefined);
    this.random = deps.random ?? Math.random;
  }

  init(): void {
    if (this.unsubscribe) return;
    this.network.init();
    const offNetwork = this.network.onStatusChange((online) => {
      if (online) this.scheduleRun(AUTO_SYNC_DEBOUNCE_MS);
    });
    const onVisible = () => {
      if (typeof document !== 'undefined' && document.visibilityState === 'visible' && this.network.isOnline()) this.scheduleRun(0);
    };
    const onLogin = () => this.scheduleRun(AUTO_SYNC_LOGIN_DELAY_MS);
    const onLogout = () => this.clear();
    this.events?.addEventListener('visibilitychange', onVisible);
    this.events?.addEventListener('auth:login', onLogin);
    this.events?.addEventListener('auth:logout', onLogout);
    if (typeof document !== 'undefined') document.addEventListener('visibilitychange', onVisible);
    this.unsubscribe = () => {
      offNetwork();
      this.events?.removeEventListener('visibilitychange', onVisible);
      this.events?.removeEventListener('auth:login', onLogin);
      this.events?.removeEventListener('auth:logout', onLogout);
      if (typeof document !== 'undefined') document.removeEventListener('visibilitychange', onVisible);
    };
  }

  destroy(): void {
    this.unsubscribe?.();
    this.unsubscribe = null;
    this.clear();
  }

  private clear(): void {
    this.generation++;
    for (const timer of this.debounce.values()) clearTimeout(timer);
    this.debounce.clear();
    if (this.runTimer !== null) clearTimeout(this.runTimer);
    this.runTimer = null;
    this.queue.clear();
    this.stats = { totalSynced: 0, totalFailed: 0, lastSyncAt: null, pendingCount: 0 };
  }

  private canSync(): boolean {
    return this.globalSyncEnabled() && this.account.hasAccessToken();
  }

  async onDocumentModified(id: string): Promise<void> {
    if (!this.canSync()) return;
    const record = await this.sync.findRecord(id);
    if (!record || getSyncMode(record) !== 'cloud-enabled') return;
    const previous = this.debounce.get(record.id);
    if (previous !== undefined) clearTimeout(previous);
    this.debounce.set(
      record.id,
      setTimeout(() => {
        this.debounce.delete(record.id);
        const queued = this.queue.get(record.id);
        if (queued) queued.addedAt = Date.now();
        else this.queue.set(record.id, { documentId: record.id, addedAt: Date.now(), retryCount: 0 });
        if (this.network.isOnline()) this.scheduleRun(0);
      }, AUTO_SYNC_DEBOUNCE_MS),
    );
  }

  // One pending run at most: many triggers (edits, reconnects) fold into it.
  private scheduleRun(delayMs: number): void {
    if (this.runTimer !== null) return;
    this.runTimer = setTimeout(() => {
      this.runTimer = null;
      void this.processQueue();
    }, delayMs);
  }

  processQueue(): Promise<void> {
    if (this.running) return this.running;
    this.running = this.work().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async work(): Promise<void> {
    if (this.queue.size === 0 || !this.canSync() || !this.network.isOnline()) return;
    const generation = this.generation;
    let nextDue: number | null = null;
    for (const entry of [...this.queue.values()].sort((a, b) => a.addedAt - b.addedAt)) {
      if (generation !== this.generation || !this.canSync() || !this.network.isOnline()) return;
      if (entry.notBefore && entry.notBefore > Date.now()) {
        nextDue = Math.min(nextDue ?? Infinity, entry.notBefore);
        continue;
      }
      const addedAt = entry.addedAt;
      const result = await this.syncEntry(entry.documentId);
      if (generation !== this.generation) return;
      if (result.success) {
        this.stats.totalSynced++;
        this.stats.lastSyncAt = Date.now();
        // An edit that queued it again meanwhile keeps the entry.
        if (this.queue.get(entry.documentId)?.addedAt === addedAt) this.queue.delete(entry.documentId);
      } else {
        this.stats.totalFailed++;
        entry.retryCount++;
        entry.lastError = result.error;
        if (entry.retryCount >= AUTO_SYNC_MAX_ATTEMPTS) {
          console.warn('⚠️ [AutoSync] Max retries reached for:', entry.documentId, result.error);
          this.queue.delete(entry.documentId);
          await this.db.documents.update(entry.documentId, { syncStatus: 'error' }).catch(() => 0);
        } else {
          entry.notBefore = Date.now() + backoffDelay(entry.retryCount, AUTO_SYNC_RETRY_BASE_MS, AUTO_SYNC_RETRY_MAX_MS, this.random);
          nextDue = Math.min(nextDue ?? Infinity, entry.notBefore);
        }
      }
      await sleep(AUTO_SYNC_PAUSE_MS);
    }
    this.stats.pendingCount = this.queue.size;
    this.events?.dispatchEvent(new CustomEvent(QUEUE_PROCESSED_EVENT, { detail: { remaining: this.queue.size } }));
    if (nextDue !== null) this.scheduleRun(Math.max(0, nextDue - Date.now()));
  }

  // A push that answers success: false is a failed attempt, whatever else happened.
  private async syncEntry(id: string): Promise<SyncResult> {
    try {
      const record = await this.db.documents.get(id);
      if (!record) return { success: true, status: 'synced' };
      await this.db.documents.update(id, { syncStatus: 'syncing' });
      const result = await this.sync.pushDocument(id, undefined, 0, { source: 'auto-sync' });
      if (!result.success) {
        await this.db.documents.update(id, { syncStatus: 'modified', hasUnpushedChanges: true });
        return result;
      }
      const after = await this.db.documents.get(id);
      if (after?.syncStatus === 'syncing') await this.db.documents.update(id, { syncStatus: 'synced', lastSyncedAt: nowIso() });
      return result;
    } catch (error) {
      return { success: false, status: 'error', error: error instanceof Error ? error.message : String(error) };
    }
  }

  async syncDocument(id: string): Promise<SyncResult> {
    return this.syncEntry(id);
  }

  async syncAll(): Promise<{ synced: number; failed: number }> {
    if (!this.globalSyncEnabled()) return { synced: 0, failed: 0 };
    let synced = 0;
    let failed = 0;
    for (const doc of await this.modes.getPendingSyncDocuments()) {
      if ((await this.syncEntry(doc.id)).success) synced++;
      else failed++;
    }
    return { synced, failed };
  }

  getStats(): AutoSyncStats {
    return { ...this.stats, pendingCount: this.queue.size };
  }

  getQueueStatus(): QueueEntry[] {
    return [...this.queue.values()].map((entry) => ({ ...entry }));
  }
}

export const autoSyncService = new AutoSyncService();
