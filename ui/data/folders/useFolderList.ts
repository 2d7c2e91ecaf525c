// The folder list of one sidebar: the local folders, or the service's when signed in
// to a linked workspace, as a tree. Not shared between sidebars.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { apiClient } from '../../cloud/api-client';
import { apiPaths, type ServiceFolder } from '../../cloud/api-types';
import { FLD_PREFIX } from '../ids';
import { buildFolderTree, toFolderView, type FolderTreeNode, type FolderView } from '../records';
import { useSync } from '../sync-context';
import { closeTabForDeletedDocument, useTabStore, type TabStore } from '../tabs/tabStore';
import { useWorkspaceData } from '../workspace-context';
import { workspaceService, type WorkspaceApi, type WorkspaceService } from '../workspace-service';
import { defaultCollabAccess, type CollabAccess } from '../documents/environment';
import { readList } from '../documents/DocumentDataProvider';

export const FOLDER_RELOAD_DELAYS_MS = [0, 500, 1500];

export interface SidebarFolder extends FolderView {
  created_by_id?: string;
  color?: string | null;
  is_expanded?: boolean;
  is_deleted?: boolean;
}

export interface FolderListValue {
  folders: SidebarFolder[];
  folderTree: FolderTreeNode[];
  isLoading: boolean;
  error: string | null;
  loadFolders(): Promise<void>;
  createFolder(input: { name: string; icon?: string; parent_id?: string | null }): Promise<SidebarFolder>;
  updateFolder(id: string, changes: { name?: string; parent_id?: string | null; position?: number }): Promise<void>;
  deleteFolder(id: string, cascade?: boolean): Promise<void>;
  moveFolder(id: string, parentId: string | null, position: number): Promise<void>;
  getFolder(id: string): SidebarFolder | undefined;
  getRootFolders(): FolderTreeNode[];
  getSubfolders(parentId: string): SidebarFolder[];
}

export interface FolderListDeps {
  service?: WorkspaceService;
  api?: WorkspaceApi;
  collab?: CollabAccess;
  tabs?: TabStore;
  events?: EventTarget;
  // Told which documents a cascade removed, so the document list can drop them.
  onDocumentsRemoved?: (ids: string[]) => void;
}

function serviceFolderView(f: ServiceFolder): SidebarFolder {
  return {
    id: String(f.id),
    workspace_id: f.workspace_id,
    parent_id: f.parent_id ?? null,
    name: f.name,
    icon: f.icon || '📁',
    position: f.position ?? 0,
    created_at: f.created_at,
    updated_at: f.updated_at,
    color: f.color ?? null,
    is_expanded: f.is_expanded ?? false,
  };
}

export function useFolderList(deps: FolderListDeps = {}): FolderListValue {
  const service = deps.service ?? workspaceService;
  const api = deps.api ?? apiClient;
  const collab = deps.collab ?? defaultCollabAccess;
  const tabs = deps.tabs ?? useTabStore;
  const events = deps.events ?? (typeof window !== 'undefined' ? window : undefined);
  const onDocumentsRemoved = deps.onDocumentsRemoved;
  const { currentWorkspace } = useWorkspaceData();
  const { isAuthenticated } = useSync();
  const [localFolders, setLocalFolders] = useState<SidebarFolder[]>([]);
  const [cloudFolders, setCloudFolders] = useState<SidebarFolder[]>([]);
  const [isLoading, setIsLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const workspaceRef = useRef(currentWorkspace);
  workspaceRef.current = currentWorkspace;
  const linked = isAuthenticated && !!currentWorkspace?.cloudId;

  const loadFolders = useCallback(async () => {
    const workspace = workspaceRef.current;
    if (!workspace) {
      setLocalFolders([]);
      setCloudFolders([]);
      setIsLoading(false);
      return;
    }
    try {
      setLocalFolders((await service.getFolders(workspace.id)).map(toFolderView));
      setError(null);
    } catch (loadError) {
      setError(loadError instanceof Error && loadError.message ? loadError.message : 'Failed to load folders');
    }
    if (isAuthenticated && workspace.cloudId) {
      try {
        setCloudFolders(readList<ServiceFolder>(await api.get(apiPaths.folderList(workspace.cloudId))).map(serviceFolderView));
      } catch {
        setCloudFolders([]);
      }
    } else {
      setCloudFolders([]);
    }
    setIsLoading(false);
  }, [service, api, isAuthenticated]);

  useEffect(() => {
    void loadFolders();
  }, [currentWorkspace?.id, currentWorkspace?.cloudId, loadFolders]);

  useEffect(() => {
    if (!events) return;
    const timers: ReturnType<typeof setTimeout>[] = [];
    const onCreated = () => {
      for (const delay of FOLDER_RELOAD_DELAYS_MS) timers.push(setTimeout(() => void loadFolders(), delay));
    };
    const onFolderSynced = (event: Event) => {
      const detail = ((event as CustomEvent).detail ?? {}) as { oldId?: string; folder?: ServiceFolder };
      if (detail.oldId && detail.folder) {
        const replacement = serviceFolderView(detail.folder);
        const swap = (list: SidebarFolder[]) => list.map((f) => (f.id === detail.oldId ? replacement : f));
        setLocalFolders(swap);
        setCloudFolders(swap);
      }
      void loadFolders();
    };
    const onLogout = () => setCloudFolders([]);
    events.addEventListener('documents:created', onCreated);
    events.addEventListener('folder-synced', onFolderSynced);
    events.addEventListener('auth:logout', onLogout);
    return () => {
      for (const t of timers) clearTimeout(t);
      events.removeEventListener('documents:created', onCreated);
      events.removeEventListener('folder-synced', onFolderSynced);
      events.removeEventListener('auth:logout', onLogout);
    };
  }, [events, loadFolders]);

  const folders = useMemo(() => (isAuthenticated && cloudFolders.length ? cloudFolders : localFolders), [isAuthenticated, cloudFolders, localFolders]);
  const folderTree = useMemo(() => buildFolderTree(folders), [folders]);

  const createFolder = useCallback<FolderListValue['createFolder']>(
    async ({ name, icon, parent_id }) => {
      const workspace = workspaceRef.current;
      if (!workspace) throw new Error('No workspace selected');
      if (linked && workspace.cloudId) {
        const created = await api.post<ServiceFolder>(apiPaths.folderCreate(workspace.cloudId), { name, icon: icon || '📁', parent_id: parent_id ?? null });
        await loadFolders();
        return serviceFolderView(created);
      }
      const record = await service.createFolder({ workspaceId: workspace.id, name, icon, parentId: parent_id ?? null });
      await loadFolders();
      return { ...toFolderView(record), created_by_id: '', color: null, is_expanded: record.isExpanded, is_deleted: false };
    },
    [linked, api, service, loadFolders],
  );

  const updateFolder = useCallback<FolderListValue['updateFolder']>(
    async (id, changes) => {
      const workspace = workspaceRef.current;
      if (linked && workspace?.cloudId && !id.startsWith(FLD_PREFIX)) {
        try {
          await api.patch(apiPaths.folder(id, workspace.cloudId), changes);
        } catch (updateError) {
          console.warn('⚠️ [Folders] Service update failed:', id, updateError);
        }
        await loadFolders();
        return;
      }
      const local: { name?: string; parentId?: string | null; position?: number } = {};
      if (changes.name !== undefined) local.name = changes.name;
      if ('parent_id' in changes) local.parentId = changes.parent_id ?? null;
      if (changes.position !== undefined) local.position = changes.position;
      await service.updateFolder(id, local);
      const stored = await service.getFolder(id);
      setLocalFolders((list) => list.map((f) => (f.id === id && stored ? { ...f, ...toFolderView(stored) } : f)));
      if ('parent_id' in changes || changes.position !== undefined) await loadFolders();
    },
    [linked, api, service, loadFolders],
  );

  const deleteFolder = useCallback<FolderListValue['deleteFolder']>(
    async (id, cascade = false) => {
      const workspace = workspaceRef.current;
      if (id.startsWith(FLD_PREFIX)) {
        if (cascade) {
          // What the confirmation announced: the folder, everything below it, and
          // every document inside, including their collaborative copies and tabs.
          const removed = await service.deleteFolderTree(id);
          for (const docId of removed.documentIds) {
            try {
              await collab.clearStorage(docId);
            } catch {
              // a document never opened has no collaborative copy
            }
            closeTabForDeletedDocument(docId, tabs);
          }
          onDocumentsRemoved?.(removed.documentIds);
        } else {
          await service.deleteFolder(id);
        }
      }
      const serviceId = id.startsWith(FLD_PREFIX) ? await service.getCloudId(id) : id;
      if (isAuthenticated && workspace?.cloudId && serviceId) {
        try {
          await api.delete(apiPaths.folderDelete(serviceId, workspace.cloudId, cascade));
        } catch (deleteError) {
          console.warn('⚠️ [Folders] Service delete failed:', id, deleteError);
        }
      }
      setLocalFolders((list) => list.filter((f) => f.id !== id));
      setCloudFolders((list) => list.filter((f) => f.id !== id));
      await loadFolders();
    },
    [service, collab, tabs, onDocumentsRemoved, isAuthenticated, api, loadFolders],
  );

  const moveFolder = useCallback<FolderListValue['moveFolder']>((id, parentId, position) => updateFolder(id, { parent_id: parentId, position }), [updateFolder]);
  const getFolder = useCallback((id: string) => folders.find((f) => f.id === id), [folders]);
  const getRootFolders = useCallback(() => folderTree, [folderTree]);
  const getSubfolders = useCallback((parentId: string) => folders.filter((f) => f.parent_id === parentId).sort((a, b) => a.position - b.position), [folders]);

  return { folders, folderTree, isLoading, error, loadFolders, createFolder, updateFolder, deleteFolder, moveFolder, getFolder, getRootFolders, getSubfolders };
}
