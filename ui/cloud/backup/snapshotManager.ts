// Backs up one open document a few seconds after the user stops typing: longer pauses
// for fast typists, shorter for single edits. Only the user's own edits count; states
// that arrive from the live connection, storage or pulls are someone else's backup.

import type * as Y from 'yjs';
import { createSnapshotPayload, type SnapshotPayload } from '../../markdown/yjs';
import type { FailedSnapshotStore } from './failedSnapshotStore';
import { KEEPALIVE_MAX_BYTES, type SnapshotClient } from './snapshotClient';

export const MIN_DEBOUNCE_MS = 2000;
export const MAX_DEBOUNCE_MS = 10_000;
export const ADAPTIVE_WINDOW_MS = 5000;
export const MID_DEBOUNCE_MS = 5000;
export const HISTORY_THROTTLE_MS = 60_000;

// Last successful history snapshot per service id; lives for the page.
const historyTimes = new Map<string, number>();

export function resetHistoryThrottle(): void {
  historyTimes.clear();
}

export interface SnapshotManagerOptions {
  documentId: string;
  ydoc: Y.Doc;
  isAuthenticated: () => boolean;
  accountId: () => string | null;
  // True for the origin of an update the user made in this window.
  isLocalEdit: (origin: unknown) => boolean;
  // The document's sync status, or null when it has no record ("doc_" + id is tried too).
  lookupStatus: (id: string) => Promise<string | null>;
  client: SnapshotClient;
  store: FailedSnapshotStore;
  // Where "visibilitychange" and "beforeunload" are heard.
  page?: { document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>; window?: Pick<Window, 'addEventListener' | 'removeEventListener'> };
  now?: () => number;
}

export interface SnapshotStatus {
  lastSyncedAt: Date | null;
  lastSyncSuccess: boolean;
  isBackingUp: boolean;
}

export class SnapshotManager {
  private lastEditTimestamp = 0;
  private editCount = 0;
  private debounceTimer: ReturnType<typeof setTimeout> | null = null;
  private isDestroyed = false;
  private lastSyncedAt: Date | null = null;
  private lastSyncSuccess = true;
  private isBackingUp = false;
  private readonly enabled: boolean;
  private readonly now: () => number;

  constructor(private readonly options: SnapshotManagerOptions) {
    this.now = options.now ?? Date.now;
    this.enabled = options.isAuthenticated();
    if (!this.enabled) {
      console.log('📴 [Snapshot] Disabled for guest mode:', options.documentId);
      return;
    }
    options.ydoc.on('update', this.onUpdate);
    options.page?.document?.addEventListener('visibilitychange', this.onVisibility);
    options.page?.window?.addEventListener('beforeunload', this.onUnload);
  }

  // The pause grows with the typing rate over the last few seconds.
  static delayFor(editCount: number): number {
    const rate = editCount / (ADAPTIVE_WINDOW_MS / 1000);
    if (rate > 2) return MAX_DEBOUNCE_MS;
    if (rate > 1) return MID_DEBOUNCE_MS;
    return MIN_DEBOUNCE_MS;
  }

  private readonly onUpdate = (_update: Uint8Array, origin: unknown) => {
    if (this.isDestroyed || !this.options.isLocalEdit(origin)) return;
    const now = this.now();
    this.editCount = now - this.lastEditTimestamp < ADAPTIVE_WINDOW_MS ? this.editCount + 1 : 1;
    this.lastEditTimestamp = now;
    if (this.debounceTimer !== null) clearTimeout(this.debounceTimer);
    this.debounceTimer = setTimeout(() => {
      this.debounceTimer = null;
      void this.runSnapshot();
    }, SnapshotManager.delayFor(this.editCount));
    this.isBackingUp = true;
  };

  private readonly onVisibility = () => {
    if (this.options.page?.document?.visibilityState !== 'hidden' || this.debounceTimer === null) return;
    clearTimeout(this.debounceTimer);
    this.debounceTimer = null;
    console.log('👁️ [Snapshot] Tab hidden, forcing snapshot:', this.options.documentId);
    void this.runSnapshot();
  };

  private readonly onUnload = () => {
    if (this.debounceTimer === null) return;
    clearTimeout(this.debounceTimer);
    this.debounceTimer = null;
    console.log('🚪 [Snapshot] App closing, forcing snapshot:', this.options.documentId);
    void this.runSnapshot({ unloading: true });
  };

  forceSnapshot(): boolean {
    if (!this.enabled) {
      console.warn('⚠️ [Snapshot] Backups are off for guests');
      return false;
    }
    if (this.debounceTimer !== null) clearTimeout(this.debounceTimer);
    this.debounceTimer = null;
    void this.runSnapshot();
    return true;
  }

  getSyncStatus(): SnapshotStatus {
    return { lastSyncedAt: this.lastSyncedAt, lastSyncSuccess: this.lastSyncSuccess, isBackingUp: this.isBackingUp };
  }

  private async isLinked(): Promise<boolean> {
    const id = this.options.documentId;
    let status: string | null;
    try {
      status = (await this.options.lookupStatus(id)) ?? (await this.options.lookupStatus('doc_' + id));
    } catch {
      return !id.startsWith('doc_');
    }
    if (!status || status === 'local') {
      console.log('ℹ️ [Snapshot] Skipping local-only document:', id, status ?? 'not found');
      return false;
    }
    return true;
  }

  async runSnapshot(options: { unloading?: boolean; payload?: SnapshotPayload } = {}): Promise<void> {
    if ((this.isDestroyed && !options.payload) || !this.options.isAuthenticated()) {
      this.isBackingUp = false;
      return;
    }
    try {
      // Taken before anything waits, so it is the state this backup was scheduled for.
      const payload = options.payload ?? createSnapshotPayload(this.options.documentId, this.options.ydoc, true);
      if (!(await this.isLinked())) return;
      this.lastSyncSuccess = await this.pushSnapshot(payload, options.unloading);
      if (this.lastSyncSuccess) this.lastSyncedAt = new Date(this.now());
    } catch (error) {
      console.error('❌ [Snapshot] Backup failed:', error);
      this.lastSyncSuccess = false;
    } finally {
      this.isBackingUp = false;
    }
  }

  private async pushSnapshot(payload: SnapshotPayload, unloading = false): Promise<boolean> {
    if (!this.options.isAuthenticated()) {
      console.log('📴 [Snapshot] Skipping push - user not authenticated (guest/offline mode)');
      return false;
    }
    const { client, store } = this.options;
    const accountId = this.options.accountId();
    if (unloading) {
      // A closing page cannot wait for an answer: small states leave with keep-alive,
      // and every state is queued due now so the next start sends it if that did not.
      if (client.backupBody(payload).length <= KEEPALIVE_MAX_BYTES) void client.sendBackup(payload, { keepalive: true });
      await store.add(payload, 'Page closed before the backup was confirmed', accountId, { dueNow: true });
      return false;
    }
    const outcome = await client.sendBackup(payload);
    if (outcome.ok) {
      await this.historySnapshot(payload);
      return true;
    }
    if (outcome.permanent) {
      console.warn(`ℹ️ [Snapshot] Backend returned ${outcome.status ?? ''} (${outcome.status === 404 ? 'document not found' : 'refused'}). Dropping snapshot without retry.`);
      return false;
    }
    try {
      await store.add(payload, outcome.error, accountId, { notBefore: outcome.retryAfterMs ? this.now() + outcome.retryAfterMs : undefined });
      console.log('📥 [Snapshot] Queued for retry:', payload.documentId, outcome.error);
    } catch (error) {
      console.error('💥 [Snapshot] CRITICAL: Failed to queue snapshot for retry:', error);
    }
    return false;
  }

  private async historySnapshot(payload: SnapshotPayload): Promise<void> {
    const key = payload.documentId;
    const last = historyTimes.get(key);
    if (last !== undefined && this.now() - last < HISTORY_THROTTLE_MS) {
      console.log('⏱️ [Snapshot] Skipping history snapshot (throttled):', key);
      return;
    }
    try {
      if (await this.options.client.sendHistory(payload)) historyTimes.set(key, this.now());
    } catch (error) {
      console.warn('⚠️ [Snapshot] History snapshot failed:', error);
    }
  }

  destroy(): void {
    if (this.isDestroyed) return;
    const pending = this.debounceTimer !== null && this.enabled;
    if (this.debounceTimer !== null) clearTimeout(this.debounceTimer);
    this.debounceTimer = null;
    this.options.ydoc.off('update', this.onUpdate);
    this.options.page?.document?.removeEventListener('visibilitychange', this.onVisibility);
    this.options.page?.window?.removeEventListener('beforeunload', this.onUnload);
    // An edit still waiting for its pause is backed up now rather than lost with the
    // timer; its state is taken before the document itself goes away.
    if (pending) void this.runSnapshot({ payload: createSnapshotPayload(this.options.documentId, this.options.ydoc, true) });
    this.isDestroyed = true;
  }
}
