import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { db as defaultDb, type UnifiedDatabase } from '../../data/database';
import { toDocumentView, type DocumentRecord, type FolderRecord } from '../../data/records';
import { useWorkspaceData } from '../../data/workspace-context';
import { LibraryContext, type Library, type LibraryDocument, type LibraryFolder } from './library';
import { createLocalDocument, markLocalDocumentOpened, moveLocalDocument } from './localDocuments';

const REFRESH_EVENTS = ['offline-data-loaded', 'documents:created', 'batch-sync-complete'];

function toLibraryDocument(record: DocumentRecord): LibraryDocument {
  const view = toDocumentView(record);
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
    cloudId: record.cloudId,
    hasUnpushedChanges: record.hasUnpushedChanges,
  };
}

function toLibraryFolder(record: FolderRecord): LibraryFolder {
  return { id: record.id, name: record.name, icon: record.icon || '📁', parentId: record.parentId ?? null, position: record.position };
}

function signedIn(): boolean {
  try {
    return !!localStorage.getItem('auth_token');
  } catch {
    return false;
  }
}

/**
 * The documents and folders of the current workspace (from the workspace
 * context), read from the local database. It stands where the document context
 * will provide the same view of the library.
 */
export function LocalLibraryProvider({ children, db = defaultDb }: { children?: ReactNode; db?: UnifiedDatabase }) {
  const workspaces = useWorkspaceData();
  const workspace = workspaces.currentWorkspace;
  const [documents, setDocuments] = useState<LibraryDocument[]>([]);
  const [folders, setFolders] = useState<LibraryFolder[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const firstGuestDocumentNoticed = useRef(false);
  const workspaceId = workspace?.id ?? null;

  const refresh = useCallback(async () => {
    try {
      const current = workspaceId;
      if (current) {
        const [docs, flds] = await Promise.all([
          db.documents.where('workspaceId').equals(current).toArray(),
          db.folders.where('workspaceId').equals(current).toArray(),
        ]);
        setDocuments(docs.map(toLibraryDocument));
        setFolders(flds.map(toLibraryFolder).sort((a, b) => a.position - b.position));
      } else {
        setDocuments([]);
        setFolders([]);
      }
      setError(null);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setLoaded(true);
    }
  }, [db, workspaceId]);

  useEffect(() => {
    if (workspaces.isLoading) return;
    void refresh();
    const onEvent = () => void refresh();
    for (const name of REFRESH_EVENTS) window.addEventListener(name, onEvent);
    return () => {
      for (const name of REFRESH_EVENTS) window.removeEventListener(name, onEvent);
    };
  }, [refresh, workspaces.isLoading]);

  // Views should not act on a library that has not been read yet.
  const ready = loaded && !workspaces.isLoading;
  const shownError =
    workspaces.error ?? error ?? (ready && !workspace ? 'The library could not be opened. Reload the page to try again.' : null);

  const value = useMemo<Library>(
    () => ({
      ready,
      error: shownError,
      workspace: workspace && {
        id: workspace.id,
        name: workspace.name,
        icon: workspace.icon || '📁',
        description: workspace.description,
        syncStatus: workspace.syncStatus,
        cloudId: workspace.cloudId,
      },
      documents,
      folders,
      async createDocument(type, title, content = '', folderId = null) {
        if (!workspace) throw new Error('No workspace selected');
        if (!signedIn() && !firstGuestDocumentNoticed.current && documents.length === 0) {
          firstGuestDocumentNoticed.current = true;
          window.dispatchEvent(new CustomEvent('first-guest-document-created', { detail: { title } }));
        }
        const record = await createLocalDocument(db, { workspaceId: workspace.id, folderId, title, type, content });
        await refresh();
        return { id: record.id };
      },
      async moveDocument(id, folderId) {
        await moveLocalDocument(db, id, folderId);
        await refresh();
      },
      async deleteDocument(id) {
        await db.documents.delete(id);
        await refresh();
      },
      async markDocumentOpened(id) {
        await markLocalDocumentOpened(db, id);
      },
      updateWorkspace: (id, changes) => workspaces.updateWorkspace(id, changes),
      deleteWorkspace: (id) => workspaces.deleteWorkspace(id),
      refresh,
    }),
    [ready, shownError, workspace, documents, folders, db, refresh, workspaces],
  );

  return <LibraryContext.Provider value={value}>{children}</LibraryContext.Provider>;
}
