// Which documents follow the service by themselves, derived from their records, and
// the switches that link or unlink them.

import { db as defaultDb, type UnifiedDatabase } from '../../data/database';
import { nowIso, type DocumentRecord } from '../../data/records';
import { workspaceService as defaultWorkspaceService, type WorkspaceService } from '../../data/workspace-service';
import { accountSource as defaultAccountSource, type AccountSource } from '../session-store';
import { selectiveSyncService, type SelectiveSyncService } from './selectiveSyncService';

export type SyncMode = 'local-only' | 'cloud-enabled' | 'pending-sync';
export const SYNC_MODE_EVENT = 'sync:mode-change';

export interface ModeChange {
  documentId: string;
  previousMode: SyncMode;
  newMode: SyncMode;
  cloudId?: string;
}

export function getSyncMode(record: Pick<DocumentRecord, 'syncStatus' | 'syncMode' | 'cloudId'>): SyncMode {
  if (record.syncStatus === 'local') return 'local-only';
  // Links restored at sign-in are written as "cloud"; they are linked like any other.
  if (record.syncMode === 'cloud') return 'cloud-enabled';
  if (record.syncMode) return record.syncMode as SyncMode;
  if (record.cloudId && record.syncStatus === 'synced') return 'cloud-enabled';
  if (record.syncStatus === 'syncing') return 'pending-sync';
  return 'local-only';
}

export interface SyncModeDeps {
  db?: UnifiedDatabase;
  service?: WorkspaceService;
  account?: AccountSource;
  sync?: Pick<SelectiveSyncService, 'pushDocument' | 'findRecord'>;
  events?: EventTarget;
}

export class SyncModeService {
  private readonly db: UnifiedDatabase;
  private readonly service: WorkspaceService;
  private readonly account: AccountSource;
  private readonly sync: Pick<SelectiveSyncService, 'pushDocument' | 'findRecord'>;
  private readonly events: EventTarget | undefined;
  private readonly listeners = new Set<(change: ModeChange) => void>();

  constructor(deps: SyncModeDeps = {}) {
    this.db = deps.db ?? defaultDb;
    this.service = deps.service ?? defaultWorkspaceService;
    this.account = deps.account ?? defaultAccountSource;
    this.sync = deps.sync ?? selectiveSyncService;
    this.events = deps.events ?? (typeof window !== 'undefined' ? window : undefined);
  }

  getSyncMode(record: Pick<DocumentRecord, 'syncStatus' | 'syncMode' | 'cloudId'>): SyncMode {
    return getSyncMode(record);
  }

  shouldAutoSync(record: Pick<DocumentRecord, 'syncStatus' | 'syncMode' | 'cloudId'>): boolean {
    return getSyncMode(record) === 'cloud-enabled';
  }

  onModeChange(listener: (change: ModeChange) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private notify(change: ModeChange): void {
    for (const listener of this.listeners) {
      try {
        listener(change);
      } catch (error) {
        console.error('❌ [SyncMode] Listener failed:', error);
      }
    }
    this.events?.dispatchEvent(new CustomEvent(SYNC_MODE_EVENT, { detail: change }));
  }

  async enableCloudSync(id: string): Promise<{ success: boolean; error?: string }> {
    if (!this.account.hasAccessToken()) return { success: false, error: 'Please log in to enable cloud sync' };
    const record = await this.sync.findRecord(id);
    if (!record) return { success: false, error: 'Document not found' };
    const previousMode = getSyncMode(record);
    if (previousMode === 'cloud-enabled' && record.cloudId) return { success: true };
    await this.db.documents.update(record.id, { syncStatus: 'syncing' });
    const result = await this.sync.pushDocument(record.id);
    if (!result.success) {
      // A document that was linked before stays linked and keeps its changes marked.
      await this.db.documents.update(record.id, record.cloudId ? { syncStatus: 'modified', hasUnpushedChanges: true } : { syncStatus: 'local' });
      return { success: false, error: result.error || 'Failed to sync document' };
    }
    const after = (await this.db.documents.get(record.id)) ?? record;
    await this.db.documents.update(record.id, {
      syncStatus: after.syncStatus === 'modified' ? 'modified' : 'synced',
      syncMode: 'cloud-enabled',
      lastSyncedAt: nowIso(),
      userSyncDisabled: false,
    });
    this.notify({ documentId: record.id, previousMode, newMode: 'cloud-enabled', cloudId: after.cloudId });
    return { success: true };
  }

  async disableCloudSync(id: string): Promise<{ success: boolean; error?: string }> {
    const record = await this.sync.findRecord(id);
    if (!record) return { success: false, error: 'Document not found' };
    const previousMode = getSyncMode(record);
    await this.db.documents.update(record.id, { syncStatus: 'local', syncMode: 'local-only', userSyncDisabled: true });
    this.notify({ documentId: record.id, previousMode, newMode: 'local-only', cloudId: record.cloudId });
    return { success: true };
  }

  async getPendingSyncDocuments(): Promise<DocumentRecord[]> {
    const pending: DocumentRecord[] = [];
    for (const workspace of await this.service.getAllWorkspaces()) {
      const documents = await this.db.documents.where('workspaceId').equals(workspace.id).toArray();
      for (const doc of documents) {
        if (getSyncMode(doc) !== 'cloud-enabled') continue;
        if (doc.syncStatus === 'modified' || doc.syncStatus === 'pending' || doc.hasUnpushedChanges) pending.push(doc);
      }
    }
    return pending;
  }

  async enableWorkspaceSync(workspaceId: string): Promise<{ success: boolean; synced: number; failed: number; errors: string[] }> {
    if (!this.account.hasAccessToken()) return { success: false, synced: 0, failed: 0, errors: ['Please log in'] };
    let synced = 0;
    let failed = 0;
    const errors: string[] = [];
    const documents = await this.db.documents.where('workspaceId').equals(workspaceId).toArray();
    for (const doc of documents) {
      if (getSyncMode(doc) === 'cloud-enabled') continue;
      const result = await this.enableCloudSync(doc.id);
      if (result.success) synced++;
      else {
        failed++;
        errors.push(`${doc.title}: ${result.error}`);
      }
    }
    return { success: failed === 0, synced, failed, errors };
  }
}

export const syncModeService = new SyncModeService();
