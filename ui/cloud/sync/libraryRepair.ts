// Bringing local records in line with what the service lists: folders of a linked
// workspace, and documents that the service knows but whose link fields were lost.

import { db as defaultDb, type UnifiedDatabase } from '../../data/database';
import { DOC_PREFIX, extractUuid } from '../../data/ids';
import { nowIso, type FolderRecord } from '../../data/records';
import { workspaceService as defaultWorkspaceService, type WorkspaceApi, type WorkspaceService } from '../../data/workspace-service';
import { apiClient } from '../api-client';
import { apiPaths, type ServiceFolder } from '../api-types';
import { readList } from './selectiveSyncService';

export function folderFromService(folder: ServiceFolder, localWorkspaceId: string): FolderRecord {
  const now = nowIso();
  return {
    id: String(folder.id),
    workspaceId: localWorkspaceId,
    name: folder.name,
    icon: folder.icon || '📁',
    parentId: folder.parent_id ?? null,
    position: folder.position ?? 0,
    isExpanded: folder.is_expanded ?? false,
    createdAt: folder.created_at || now,
    updatedAt: folder.updated_at || now,
    syncStatus: 'synced',
    lastSyncedAt: now,
    version: 1,
    cloudId: String(folder.id),
  };
}

export interface RepairDeps {
  db?: UnifiedDatabase;
  service?: WorkspaceService;
  api?: WorkspaceApi;
  events?: EventTarget;
}

export function createLibraryRepair(deps: RepairDeps = {}) {
  const db = deps.db ?? defaultDb;
  const service = deps.service ?? defaultWorkspaceService;
  const api = deps.api ?? apiClient;
  const events = deps.events ?? (typeof window !== 'undefined' ? window : undefined);

  async function refreshFoldersFromCloud(workspaceId: string): Promise<void> {
    try {
      const workspace = await db.workspaces.get(workspaceId);
      const serviceWorkspaceId = extractUuid(workspace?.cloudId ?? (await service.getCloudId(workspaceId)) ?? workspaceId);
      const listed = readList<ServiceFolder>(await api.get(apiPaths.folderList(serviceWorkspaceId)), 'folder').map((f) => folderFromService(f, workspaceId));
      const mappings = new Map((await service.getAllIdMappings('folder')).map((m) => [m.localId, extractUuid(m.cloudId)]));
      // One transaction: a failure halfway leaves the folders as they were.
      await db.transaction('rw', db.folders, db.documents, async () => {
        const local = await db.folders.where('workspaceId').equals(workspaceId).toArray();
        if (listed.length === 0 && local.every((f) => f.syncStatus === 'local')) {
          console.log('☁️ [syncFolders] Backend has 0 folders, all local are local-only — skipping');
          return;
        }
        const keep = local.filter((f) => f.syncStatus === 'local');
        const present = new Set(listed.map((f) => f.id));
        await db.folders.bulkDelete(local.map((f) => f.id));
        await db.folders.bulkPut(listed);
        const moves = new Map<string, string | null>();
        for (const folder of keep) {
          const mapped = mappings.get(folder.id);
          if (present.has(folder.id)) continue;
          if (mapped && present.has(mapped)) {
            console.log('🔄 [syncFolders] Skipped duplicate local folder', folder.name, '→', mapped);
            moves.set(folder.id, mapped);
            continue;
          }
          await db.folders.put(folder);
        }
        // Documents of a folder that no longer exists go to the top level, never nowhere.
        const remaining = new Set((await db.folders.where('workspaceId').equals(workspaceId).toArray()).map((f) => f.id));
        for (const doc of await db.documents.where('workspaceId').equals(workspaceId).toArray()) {
          if (!doc.folderId || remaining.has(doc.folderId)) continue;
          const target = moves.get(doc.folderId) ?? (remaining.has(extractUuid(doc.folderId)) ? extractUuid(doc.folderId) : null);
          await db.documents.update(doc.id, { folderId: target });
        }
      });
    } catch (error) {
      console.warn('⚠️ [syncFolders] Folder refresh failed:', error);
      throw error;
    }
  }

  async function repairLinks(_workspaceId: string, listedIds: string[]): Promise<void> {
    for (const listed of listedIds) {
      const bare = extractUuid(listed);
      const candidates = listed.startsWith(DOC_PREFIX) ? [listed, bare] : [DOC_PREFIX + listed, listed];
      for (const id of candidates) {
        const record = await db.documents.get(id);
        if (!record || record.userSyncDisabled || record.cloudId || record.syncStatus !== 'local') continue;
        const lastSyncedAt = nowIso();
        await db.documents.update(id, { cloudId: bare, syncStatus: 'synced', syncMode: 'cloud', lastSyncedAt });
        events?.dispatchEvent(new CustomEvent('document-sync-status-changed', { detail: { documentId: id, syncStatus: 'synced', cloudId: bare, lastSyncedAt } }));
        console.log('🩹 [CollabHeal] Restored cloud sync fields on', id);
        break;
      }
    }
  }

  return { refreshFoldersFromCloud, repairLinks };
}
