// What the sidebar's and the tab menu's sync entries do, apart from how they look:
// each answers the toast to show, so a failure is never shown as success.

import { isGlobalSyncEnabled } from '../../cloud/sync/globalSyncMode';
import { selectiveSyncService, type SelectiveSyncService, type SyncResult } from '../../cloud/sync/selectiveSyncService';
import type { FolderRecord } from '../../data/records';

export type SyncAction = 'enable' | 'sync-now' | 'disable';

export interface SyncToast {
  kind: 'success' | 'error' | 'info';
  title: string;
  description?: string;
}

export const OFFLINE_PUSH = 'Cannot push to cloud in Offline mode.\n\nSwitch to Online mode to sync.';
export const OFFLINE_PULL = 'Cannot pull from cloud in Offline mode.\n\nSwitch to Online mode to sync.';

function fromResult(result: SyncResult, success: string): SyncToast {
  if (result.success) return { kind: 'success', title: success };
  if (result.status === 'conflict') return { kind: 'error', title: 'Conflict: ' + (result.error ?? '') };
  return { kind: 'error', title: result.error || 'Sync failed' };
}

export async function runDocumentSync(action: SyncAction, documentId: string, sync: Pick<SelectiveSyncService, 'pushDocument' | 'markAsLocalOnly'> = selectiveSyncService, online = isGlobalSyncEnabled()): Promise<SyncToast> {
  if (action === 'disable') {
    await sync.markAsLocalOnly(documentId);
    return { kind: 'info', title: 'Cloud sync disabled for this document.' };
  }
  if (!online) return { kind: 'error', title: OFFLINE_PUSH };
  return fromResult(await sync.pushDocument(documentId, undefined, 0, { source: 'sidebar' }), 'Document synced to cloud!');
}

// The tab menu's "Save to Cloud".
export async function saveTabToCloud(documentId: string, signedIn: boolean, sync: Pick<SelectiveSyncService, 'pushDocument'> = selectiveSyncService): Promise<SyncToast> {
  if (!signedIn) return { kind: 'error', title: 'Login Required', description: 'Please login to sync documents to the cloud.' };
  const result = await sync.pushDocument(documentId, undefined, 0, { source: 'tab' });
  return result.success ? { kind: 'success', title: 'Saved to cloud', description: 'Document synced successfully.' } : { kind: 'error', title: 'Sync failed', description: result.error };
}

// Folders parents first, so every folder's parent exists at the service before it.
export function depthFirst(folders: Pick<FolderRecord, 'id' | 'parentId'>[]): string[] {
  const children = new Map<string | null, string[]>();
  const ids = new Set(folders.map((f) => f.id));
  for (const f of folders) {
    const parent = f.parentId && ids.has(f.parentId) ? f.parentId : null;
    children.set(parent, [...(children.get(parent) ?? []), f.id]);
  }
  const out: string[] = [];
  const visit = (parent: string | null) => {
    for (const id of children.get(parent) ?? []) {
      out.push(id);
      visit(id);
    }
  };
  visit(null);
  return out;
}

// The sidebar's "Sync all documents to cloud".
export async function syncEverything(
  folders: (Pick<FolderRecord, 'id' | 'parentId'> & { syncStatus?: string })[],
  documents: { id: string; syncStatus?: string }[],
  sync: Pick<SelectiveSyncService, 'pushDocument' | 'pushFolder'> = selectiveSyncService,
  online = isGlobalSyncEnabled(),
): Promise<SyncToast> {
  if (!online) return { kind: 'error', title: OFFLINE_PUSH };
  const local = documents.filter((d) => (d.syncStatus ?? 'local') === 'local');
  const unsyncedFolders = folders.filter((f) => f.syncStatus !== 'synced');
  if (local.length === 0 && unsyncedFolders.length === 0) return { kind: 'info', title: 'Everything is already synced!' };
  let failed = 0;
  for (const id of depthFirst(unsyncedFolders)) if (!(await sync.pushFolder(id)).success) failed++;
  let pushed = 0;
  for (const doc of local) {
    if ((await sync.pushDocument(doc.id, undefined, 0, { source: 'sidebar' })).success) pushed++;
    else failed++;
  }
  if (failed > 0) return { kind: 'error', title: 'Sync failed', description: `${pushed} document(s) synced, ${failed} failed.` };
  return { kind: 'success', title: `${pushed} document(s) synced to cloud.` };
}
