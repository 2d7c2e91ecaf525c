// Serves the shell's library view (home, preview import, workspace settings) from the
// document context, so the home view and the sidebar show one list of documents.

import { useCallback, useMemo, type ReactNode } from 'react';
import { useDocumentData } from '../../data/documents/DocumentDataProvider';
import { useFolderList } from '../../data/folders/useFolderList';
import type { DocumentView } from '../../data/records';
import { useWorkspaceData } from '../../data/workspace-context';
import { workspaceService } from '../../data/workspace-service';
import { LibraryContext, type Library, type LibraryDocument } from '../library/library';

function toLibraryDocument(view: DocumentView): LibraryDocument {
  return {
    id: view.id,
    title: view.title,
    type: view.type,
    folderId: view.folderId,
    createdAt: view.createdAt,
    updatedAt: view.updatedAt,
    lastOpenedAt: view.lastOpenedAt,
    starred: view.starred,
    content: view.content,
    syncStatus: view.sync.status,
    cloudId: view.sync.cloudId,
  };
}

export function DocumentLibraryProvider({ children }: { children?: ReactNode }) {
  const workspaces = useWorkspaceData();
  const documentData = useDocumentData();
  const folderList = useFolderList();
  const workspace = workspaces.currentWorkspace;
  const { documents, localLoaded, createDocument, updateDocument, deleteDocument, refreshDocuments } = documentData;
  const { loadFolders } = folderList;

  const refresh = useCallback(async () => {
    await Promise.all([refreshDocuments(), loadFolders()]);
  }, [refreshDocuments, loadFolders]);

  const ready = localLoaded && !workspaces.isLoading;
  const error = workspaces.error ?? (ready && !workspace ? 'The library could not be opened. Reload the page to try again.' : null);

  const value = useMemo<Library>(
    () => ({
      ready,
      error,
      workspace: workspace && {
        id: workspace.id,
        name: workspace.name,
        icon: workspace.icon || '📁',
        description: workspace.description,
        syncStatus: workspace.syncStatus,
        cloudId: workspace.cloudId,
      },
      documents: documents.map(toLibraryDocument),
      folders: folderList.folders.map((f) => ({ id: f.id, name: f.name, icon: f.icon || '📁', parentId: f.parent_id, position: f.position })),
      createDocument: async (type, title, content = '', folderId = null) => ({ id: (await createDocument(type, title, content, folderId)).id }),
      moveDocument: (id, folderId) => updateDocument(id, { folderId }),
      deleteDocument,
      markDocumentOpened: (id) => workspaceService.markDocumentOpened(id),
      updateWorkspace: (id, changes) => workspaces.updateWorkspace(id, changes),
      deleteWorkspace: (id) => workspaces.deleteWorkspace(id),
      refresh,
    }),
    [ready, error, workspace, documents, folderList.folders, createDocument, updateDocument, deleteDocument, workspaces, refresh],
  );

  return <LibraryContext.Provider value={value}>{children}</LibraryContext.Provider>;
}
