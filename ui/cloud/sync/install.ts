// Plugs the sync layer into the library, the collaborative store and the sync context.
// Called once when the interface starts; returns the function that unplugs it.

import { toast } from 'sonner';
import type * as Y from 'yjs';
import { db } from '../../data/database';
import { NON_DIRTY_ORIGINS } from '../../data/collab/origins';
import { isConnectionOrigin, yjsDocumentManager, type YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { registerDocumentSyncSeams } from '../../data/documents/environment';
import { registerFolderCloudSync } from '../../data/library/operations';
import { registerSyncHooks } from '../../data/sync-context';
import { workspaceService } from '../../data/workspace-service';
import { apiClient } from '../api-client';
import { refreshSession } from '../auth-service';
import { accountSource } from '../session-store';
import { failedSnapshotStore } from '../backup/failedSnapshotStore';
import { GlobalRetryManager } from '../backup/globalRetryManager';
import { SnapshotClient } from '../backup/snapshotClient';
import { SnapshotManager } from '../backup/snapshotManager';
import { SyncNotificationService, type Notice } from '../backup/syncNotificationService';
import { autoSyncService } from './autoSyncService';
import { isGlobalSyncEnabled } from './globalSyncMode';
import { createLibraryRepair } from './libraryRepair';
import { selectiveSyncService } from './selectiveSyncService';

function showNotice(notice: Notice): void {
  const options = { description: notice.description, duration: notice.duration };
  if (notice.variant === 'destructive') toast.error(notice.title, options);
  else toast(notice.title, options);
}

export const syncNotificationService = new SyncNotificationService(showNotice);
export const snapshotClient = new SnapshotClient({
  baseUrl: () => apiClient.getBaseUrl(),
  token: () => apiClient.getToken(),
  refresh: () => refreshSession(),
});

let retryManager: GlobalRetryManager | null = null;
export function getGlobalRetryManager(): GlobalRetryManager | null {
  return retryManager;
}

async function documentStatus(id: string): Promise<string | null> {
  return (await db.documents.get(id))?.syncStatus ?? null;
}

export function createSnapshotScheduler(manager: YjsDocumentManager, id: string, ydoc: Y.Doc): SnapshotManager {
  return new SnapshotManager({
    documentId: id,
    ydoc,
    isAuthenticated: () => accountSource.hasAccessToken(),
    accountId: () => accountSource.getAccountId(),
    isLocalEdit: (origin) => {
      const entry = manager.getDocumentInstance(id);
      return !NON_DIRTY_ORIGINS.has(origin) && origin !== entry?.indexeddbProvider && !isConnectionOrigin(entry?.websocketProvider, origin);
    },
    lookupStatus: documentStatus,
    client: snapshotClient,
    store: failedSnapshotStore,
    page: typeof window !== 'undefined' ? { document, window } : undefined,
  });
}

// Documents opened as a guest get their backup scheduler once the user signs in.
function attachSchedulers(manager: YjsDocumentManager): void {
  for (const id of manager.getActiveDocuments()) {
    const entry = manager.getDocumentInstance(id);
    if (entry && !entry.snapshotManager) entry.snapshotManager = createSnapshotScheduler(manager, id, entry.ydoc);
  }
}

export function installCloudSync(manager: YjsDocumentManager = yjsDocumentManager): () => void {
  const events = typeof window !== 'undefined' ? window : undefined;
  const repair = createLibraryRepair();
  manager.configure({
    markDirty: async (id) => {
      await workspaceService.markDirty(id);
      await autoSyncService.onDocumentModified(id);
    },
    createSnapshotScheduler: (id, ydoc) => createSnapshotScheduler(manager, id, ydoc),
  });
  const restoreHooks = registerSyncHooks({
    runBatchSync: async () => (await import('./batchSync')).batchSyncService.syncAllWorkspaces(),
    isGlobalSyncOffline: () => !isGlobalSyncEnabled(),
    onSignOutCleanup: async () => {
      syncNotificationService.reset();
      await failedSnapshotStore.clearAll();
    },
  });
  const restoreSeams = registerDocumentSyncSeams({
    isGlobalSyncOnline: isGlobalSyncEnabled,
    pushFolder: async (id) => {
      const result = await selectiveSyncService.pushFolder(id);
      if (!result.success) throw new Error(result.error);
    },
    repairLinks: repair.repairLinks,
  });
  registerFolderCloudSync(repair.refreshFoldersFromCloud);
  retryManager = new GlobalRetryManager({
    store: failedSnapshotStore,
    client: snapshotClient,
    notices: syncNotificationService,
    isAuthenticated: () => accountSource.hasAccessToken(),
    accountId: () => accountSource.getAccountId(),
    events,
  });
  const onLogin = () => attachSchedulers(manager);
  events?.addEventListener('auth:login', onLogin);
  autoSyncService.init();
  return () => {
    autoSyncService.destroy();
    events?.removeEventListener('auth:login', onLogin);
    retryManager?.destroy();
    retryManager = null;
    registerFolderCloudSync(null);
    restoreSeams();
    restoreHooks();
    manager.configure({ markDirty: (id) => workspaceService.markDirty(id), createSnapshotScheduler: null });
  };
}
