// The document context: the current workspace's documents as the views see them
// (local records plus the documents the service lists), and every operation a view
// performs on a document. Service calls for linked documents are best effort: the
// local change stands whatever the service answers, and the next reload reconciles.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { apiPaths, type ListAnswer, type ServiceDocument, type UpdateDocumentRequest } from '../../cloud/api-types';
import { DOC_PREFIX, FLD_PREFIX, extractUuid } from '../ids';
import {
  dedupeByCanonicalKey,
  isDocumentSyncDisabled,
  serviceDocumentToView,
  toDocumentView,
  type DocumentRecord,
  type DocumentSyncStatus,
  type DocumentType,
  type DocumentView,
} from '../records';
import { useSync } from '../sync-context';
import { closeTabForDeletedDocument, removeOrphanedTabs, resetTabs, sameDocument } from '../tabs/tabStore';
import { useWorkspaceData } from '../workspace-context';
import { defaultDocumentEnvironment, type DocumentEnvironment } from './environment';

export const DOCUMENTS_CREATED_RELOAD_MS = 500;

export type DocumentChanges = Partial<Pick<DocumentRecord, 'title' | 'folderId' | 'starred' | 'tags' | 'content' | 'metadata'>>;

export interface DocumentDataValue {
  documents: DocumentView[];
  localDocs: DocumentView[];
  cloudDocs: DocumentView[];
  cloudFetched: boolean;
  // The local list has been read at least once for the current workspace.
  localLoaded: boolean;
  getDocument(id: string): Promise<DocumentView | undefined>;
  createDocument(type: DocumentType, title: string, content?: string, folderId?: string | null): Promise<DocumentView>;
  duplicateDocument(source: DocumentView): Promise<DocumentView>;
  updateDocument(id: string, changes: DocumentChanges): Promise<void>;
  deleteDocument(id: string): Promise<void>;
  refreshDocuments(): Promise<void>;
  autoSaveDocument(id: string, content: string): void;
}

export const DocumentDataContext = createContext<DocumentDataValue | null>(null);

// Service documents may carry a null state; the views treat it as absent.
function toView(doc: ServiceDocument, workspaceId: string): DocumentView {
  return serviceDocumentToView({ ...doc, yjs_state_b64: doc.yjs_state_b64 ?? undefined }, workspaceId);
}

export function readList<T>(answer: unknown): T[] {
  if (Array.isArray(answer)) return answer as T[];
  if (answer && typeof answer === 'object' && Array.isArray((answer as { items?: unknown }).items)) return (answer as { items: T[] }).items;
  return [];
}

// The service id of a document: its recorded link, or its own id when it came from the service.
export function serviceIdOf(id: string, record?: Pick<DocumentRecord, 'cloudId'> | null): string | null {
  if (record?.cloudId) return record.cloudId;
  return id.startsWith(DOC_PREFIX) ? null : id;
}

// mergeDocumentLists: every local document, then the service's documents not linked to one of them.
export function mergeDocumentLists(local: DocumentView[], cloud: DocumentView[]): DocumentView[] {
  const linked = new Set<string>();
  for (const d of local) {
    if (d.sync.cloudId) linked.add(d.sync.cloudId);
    linked.add(d.id);
  }
  return [...local, ...cloud.filter((d) => !linked.has(d.id))];
}

const stripDocPrefix = (id: string) => (id.startsWith(DOC_PREFIX) ? id.slice(DOC_PREFIX.length) : id);

interface SyncedDetail {
  oldId?: string;
  newId?: string;
  doc?: ServiceDocument;
}
interface StatusDetail {
  documentId?: string;
  syncStatus?: DocumentSyncStatus;
  cloudId?: string;
  lastSyncedAt?: string;
  yjsVersion?: number;
  yjsStateB64?: string;
}

export interface DocumentDataProviderProps {
  children?: ReactNode;
  environment?: Partial<DocumentEnvironment>;
}

export function DocumentDataProvider({ children, environment }: DocumentDataProviderProps) {
  const env = useMemo<DocumentEnvironment>(() => ({ ...defaultDocumentEnvironment(), ...environment }), [environment]);
  const { currentWorkspace } = useWorkspaceData();
  const { isAuthenticated } = useSync();

  const [localDocs, setLocalDocs] = useState<DocumentView[]>([]);
  const [cloudDocs, setCloudDocs] = useState<DocumentView[]>([]);
  // The workspace each list was last read for: a list read for another workspace
  // (or before the workspace was known) does not count as loaded.
  const [cloudFetchedFor, setCloudFetchedFor] = useState<string | null | undefined>(undefined);
  const [localLoadedFor, setLocalLoadedFor] = useState<string | null | undefined>(undefined);
  const [sharedIds, setSharedIds] = useState<string[] | null>([]);

  // Read by callbacks without re-creating them on every list change.
  const localRef = useRef<DocumentView[]>([]);
  const cloudRef = useRef<DocumentView[]>([]);
  const cloudFetchedRef = useRef(false);
  const workspaceRef = useRef(currentWorkspace);
  const authRef = useRef(isAuthenticated);
  const firstGuestDocumentNoticed = useRef(false);
  const generation = useRef(0);
  workspaceRef.current = currentWorkspace;
  authRef.current = isAuthenticated;

  const showLocal = useCallback((list: DocumentView[]) => {
    localRef.current = list;
    setLocalDocs(list);
  }, []);
  const showCloud = useCallback((list: DocumentView[]) => {
    cloudRef.current = list;
    setCloudDocs(list);
  }, []);
  const markCloudFetched = useCallback((done: boolean, workspaceId?: string | null) => {
    cloudFetchedRef.current = done;
    setCloudFetchedFor(done ? workspaceId : undefined);
  }, []);

  const loadLocal = useCallback(async () => {
    const run = generation.current;
    const workspace = workspaceRef.current;
    if (!workspace) {
      showLocal([]);
      setLocalLoadedFor(null);
      return;
    }
    try {
      const records = await env.service.getDocuments(workspace.id);
      if (run !== generation.current) return;
      showLocal(dedupeByCanonicalKey(records.map(toDocumentView)));
    } catch (error) {
      console.error('❌ [DocumentData] Failed to load local documents:', error);
    } finally {
      if (run === generation.current) setLocalLoadedFor(workspace.id);
    }
  }, [env, showLocal]);

  const loadCloud = useCallback(async () => {
    const run = generation.current;
    const workspace = workspaceRef.current;
    if (!authRef.current || !workspace?.cloudId) {
      showCloud([]);
      setSharedIds([]);
      markCloudFetched(true, workspace?.id ?? null);
      return;
    }
    try {
      const listed = readList<ServiceDocument>(await env.api.get<ListAnswer<ServiceDocument>>(apiPaths.documentsOfWorkspace(workspace.cloudId)));
      if (run !== generation.current) return;
      showCloud(listed.map((d) => toView(d, workspace.id)));
      try {
        await env.repairLinks(workspace.id, listed.map((d) => String(d.id)));
      } catch (error) {
        console.warn('⚠️ [DocumentData] Link repair failed:', error);
      }
    } catch (error) {
      console.warn('⚠️ [DocumentData] Cloud document list failed:', error);
      if (run === generation.current) showCloud([]);
    }
    try {
      const shared = readList<ServiceDocument>(await env.api.get(apiPaths.documentsSharedWithMe()));
      if (run === generation.current) setSharedIds(shared.map((d) => String(d.id)));
    } catch {
      // Without the shared list no tab can be judged orphaned.
      if (run === generation.current) setSharedIds(null);
    }
    if (run === generation.current) markCloudFetched(true, workspace.id);
  }, [env, showCloud, markCloudFetched]);

  const refreshDocuments = useCallback(async () => {
    await loadLocal();
    await loadCloud();
  }, [loadLocal, loadCloud]);

  // A new workspace (or a new sign-in state) starts both lists afresh.
  const previousWorkspaceId = useRef<string | null>(null);
  const workspaceId = currentWorkspace?.id ?? null;
  const workspaceCloudId = currentWorkspace?.cloudId ?? null;
  useEffect(() => {
    generation.current++;
    if (previousWorkspaceId.current && workspaceId && previousWorkspaceId.current !== workspaceId) resetTabs(env.tabs);
    if (previousWorkspaceId.current !== workspaceId) showLocal([]);
    previousWorkspaceId.current = workspaceId;
    markCloudFetched(false);
    void refreshDocuments();
  }, [workspaceId, workspaceCloudId, isAuthenticated, env, refreshDocuments, showLocal, markCloudFetched]);

  // Window events.
  useEffect(() => {
    const target = env.events;
    if (!target) return;
    let createdTimer: ReturnType<typeof setTimeout> | undefined;
    const handlers: Record<string, (event: Event) => void> = {
      'offline-data-loaded': () => void refreshDocuments(),
      'documents:created': () => {
        clearTimeout(createdTimer);
        createdTimer = setTimeout(() => void loadLocal(), DOCUMENTS_CREATED_RELOAD_MS);
      },
      'auth:logout': () => {
        showCloud([]);
      },
      'batch-sync-complete': (event) => {
        const detail = (event as CustomEvent).detail as { totalSuccessful?: number } | undefined;
        if ((detail?.totalSuccessful ?? 0) > 0) void refreshDocuments();
      },
      'document-synced': (event) => {
        const detail = ((event as CustomEvent).detail ?? {}) as SyncedDetail;
        if (detail.doc && currentWorkspaceRefId()) {
          const view = toView(detail.doc, currentWorkspaceRefId() as string);
          view.sync.status = 'synced';
          const replace = (list: DocumentView[]) => list.map((d) => (d.id === detail.oldId || d.id === detail.newId ? { ...view } : d));
          showLocal(replace(localRef.current));
          showCloud(replace(cloudRef.current));
        }
        if (detail.oldId && detail.newId && detail.oldId !== detail.newId) env.tabs.getState().updateTabDocumentId(detail.oldId, detail.newId);
      },
      'document-sync-status-changed': (event) => {
        const detail = ((event as CustomEvent).detail ?? {}) as StatusDetail;
        if (!detail.documentId) return;
        const patch = (d: DocumentView): DocumentView => {
          if (d.id !== detail.documentId) return d;
          const sync = { ...d.sync };
          if (detail.syncStatus) sync.status = detail.syncStatus;
          if (detail.cloudId !== undefined) sync.cloudId = detail.cloudId;
          if (detail.lastSyncedAt) sync.lastSyncedAt = new Date(detail.lastSyncedAt);
          if (detail.yjsVersion !== undefined) sync.yjsVersion = detail.yjsVersion;
          if (detail.yjsStateB64 !== undefined) sync.yjsStateB64 = detail.yjsStateB64;
          return { ...d, sync };
        };
        showLocal(localRef.current.map(patch));
        showCloud(cloudRef.current.map(patch));
      },
      'document-pushed-to-cloud': (event) => {
        const detail = ((event as CustomEvent).detail ?? {}) as { documentId?: string; cloudId?: string };
        if (detail.documentId && detail.cloudId && stripDocPrefix(detail.documentId) !== stripDocPrefix(detail.cloudId)) {
          env.tabs.getState().updateTabDocumentId(detail.documentId, detail.cloudId);
        }
      },
    };
    const currentWorkspaceRefId = () => workspaceRef.current?.id ?? null;
    for (const [name, handler] of Object.entries(handlers)) target.addEventListener(name, handler);
    return () => {
      clearTimeout(createdTimer);
      for (const [name, handler] of Object.entries(handlers)) target.removeEventListener(name, handler);
    };
  }, [env, refreshDocuments, loadLocal, showLocal, showCloud]);

  const documents = useMemo(() => mergeDocumentLists(localDocs, cloudDocs), [localDocs, cloudDocs]);
  const localLoaded = localLoadedFor !== undefined && localLoadedFor === workspaceId;
  const cloudFetched = cloudFetchedFor !== undefined && cloudFetchedFor === workspaceId;

  // The editor's document-link suggestions follow the merged list.
  useEffect(() => {
    env.setLinkSuggestions(documents.map((d) => ({ id: d.id, title: d.title, type: d.type || 'markdown' })));
  }, [documents, env]);

  // Tabs follow their documents: titles track renames, tabs of documents that are
  // gone close once both lists are known.
  useEffect(() => {
    const state = env.tabs.getState();
    for (const tab of state.tabs) {
      const doc = documents.find((d) => sameDocument(d.id, tab.documentId));
      if (doc && doc.title !== tab.title) state.updateTab(tab.id, { title: doc.title });
    }
    if (!localLoaded || !cloudFetched || !workspaceId || sharedIds === null) return;
    const closed = removeOrphanedTabs([...documents.map((d) => d.id), ...documents.flatMap((d) => (d.sync.cloudId ? [d.sync.cloudId] : [])), ...sharedIds], env.tabs);
    if (closed) console.log(`🧹 [DocumentData] Closed ${closed} tab(s) of documents that no longer exist`);
  }, [documents, localLoaded, cloudFetched, sharedIds, workspaceId, env]);

  const hydrate = useCallback(
    async (id: string, content: string | null | undefined, state: string | null | undefined) => {
      try {
        await env.collab.hydrate(id, content, state, authRef.current);
      } catch (error) {
        console.warn('⚠️ [DocumentData] Hydration failed:', id, error);
      }
    },
    [env],
  );

  const fetchServiceDocument = useCallback(
    async (serviceId: string): Promise<ServiceDocument | null> => {
      try {
        return await env.api.get<ServiceDocument>(apiPaths.document(serviceId));
      } catch (error) {
        console.warn('⚠️ [DocumentData] Failed to fetch service document:', serviceId, error);
        return null;
      }
    },
    [env],
  );

  const getDocument = useCallback(
    async (id: string): Promise<DocumentView | undefined> => {
      const record = await env.service.getDocument(id);
      if (record) {
        let content = record.content;
        let state = record.yjsStateB64;
        if (!state && !content && authRef.current && record.cloudId) {
          const remote = await fetchServiceDocument(record.cloudId);
          if (remote) {
            content = remote.content ?? '';
            state = remote.yjs_state_b64 ?? undefined;
          }
        }
        await hydrate(id, content, state);
        const fresh = toDocumentView(record);
        const listed = mergeDocumentLists(localRef.current, cloudRef.current).find((d) => d.id === id);
        if (listed && listed.title === fresh.title && listed.content === fresh.content && listed.sync.status === fresh.sync.status) return listed;
        return fresh;
      }
      const cloudEntry = cloudRef.current.find((d) => d.id === id);
      if (cloudEntry) {
        env.collab.markAsCloudOnly(id);
        const remote = await fetchServiceDocument(id);
        await hydrate(id, remote?.content ?? cloudEntry.content, remote?.yjs_state_b64 ?? cloudEntry.sync.yjsStateB64);
        return cloudEntry;
      }
      if (authRef.current) {
        const remote = await fetchServiceDocument(id);
        if (remote?.id) {
          const view = toView(remote, workspaceRef.current?.id ?? 'shared');
          env.collab.markAsCloudOnly(view.id);
          await hydrate(view.id, remote.content, remote.yjs_state_b64);
          return view;
        }
      }
      return undefined;
    },
    [env, hydrate, fetchServiceDocument],
  );

  const addLocal = useCallback(
    (view: DocumentView) => {
      if (!localRef.current.some((d) => d.id === view.id)) showLocal([view, ...localRef.current]);
    },
    [showLocal],
  );

  const createDocument = useCallback(
    async (type: DocumentType, title: string, content = '', folderId: string | null = null): Promise<DocumentView> => {
      const workspace = workspaceRef.current;
      if (!workspace) throw new Error('No workspace selected');
      if (!authRef.current && !firstGuestDocumentNoticed.current) {
        const existing = await env.service.getDocuments(workspace.id);
        if (existing.length === 0) {
          firstGuestDocumentNoticed.current = true;
          env.events?.dispatchEvent(new CustomEvent('first-guest-document-created', { detail: { title } }));
        }
      }
      const record = await env.service.createDocument({ workspaceId: workspace.id, folderId, title, type, content });
      const view = toDocumentView(record);
      if (content) await hydrate(record.id, content, null);
      addLocal(view);
      return view;
    },
    [env, hydrate, addLocal],
  );

  const duplicateDocument = useCallback(
    async (source: DocumentView): Promise<DocumentView> => {
      const workspace = workspaceRef.current;
      if (!workspace) throw new Error('No workspace selected');
      let state: string | null = null;
      try {
        state = await env.collab.loadStoredState(source.id);
      } catch (error) {
        console.warn('⚠️ [DocumentData] Could not read the source state:', source.id, error);
      }
      state = state ?? source.sync.yjsStateB64 ?? null;
      const record = await env.service.createDocument({
        workspaceId: workspace.id,
        folderId: source.folderId ?? null,
        title: `${source.title || 'Untitled'} (Copy)`,
        type: source.type,
        content: '',
      });
      if (state) await hydrate(record.id, '', state);
      const view = toDocumentView(record);
      addLocal(view);
      return view;
    },
    [env, hydrate, addLocal],
  );

  const serviceFolderId = useCallback(
    async (folderId: string | null): Promise<{ send: boolean; value: string | null }> => {
      if (folderId === null) return { send: true, value: null };
      if (!folderId.startsWith(FLD_PREFIX)) return { send: true, value: folderId };
      let mapped = await env.service.getCloudId(folderId);
      if (!mapped) {
        try {
          await env.pushFolder(folderId);
        } catch (error) {
          console.warn('⚠️ [DocumentData] Folder push failed:', folderId, error);
        }
        mapped = await env.service.getCloudId(folderId);
      }
      return mapped ? { send: true, value: mapped } : { send: false, value: null };
    },
    [env],
  );

  const updateDocument = useCallback(
    async (id: string, changes: DocumentChanges) => {
      const given: DocumentChanges = {};
      for (const key of ['title', 'folderId', 'starred', 'tags', 'content', 'metadata'] as const) {
        if (key in changes) (given as Record<string, unknown>)[key] = changes[key];
      }
      let record = await env.service.getDocument(id);
      if (record) {
        await env.service.updateDocument(id, given);
        record = await env.service.getDocument(id);
      }

      const serviceId = serviceIdOf(id, record);
      const disabled = record ? isDocumentSyncDisabled(record) : false;
      if (authRef.current && serviceId && env.isGlobalSyncOnline() && !disabled) {
        try {
          const body: UpdateDocumentRequest = {};
          if ('title' in given) body.title = given.title;
          if ('tags' in given) body.tags = given.tags;
          if ('folderId' in given) {
            const folder = await serviceFolderId(given.folderId ?? null);
            if (folder.send) body.folder_id = folder.value;
          }
          if (Object.keys(body).length) {
            await env.api.patch(apiPaths.document(serviceId), body);
            if (record) await env.service.updateDocumentSyncStatus(id, 'synced');
          }
        } catch (error) {
          console.warn('⚠️ [DocumentData] Service update failed (kept locally):', id, error);
        }
        if ('starred' in given) {
          try {
            if (given.starred) await env.api.post(apiPaths.documentStar(serviceId));
            else await env.api.delete(apiPaths.documentStar(serviceId));
          } catch (error) {
            console.warn('⚠️ [DocumentData] Service star failed (kept locally):', id, error);
          }
        }
      }

      const applied: Partial<DocumentView> = { ...given } as Partial<DocumentView>;
      if ('title' in given && record) applied.title = record.title;
      if ('folderId' in given) applied.folderId = given.folderId ?? null;
      const merge = (list: DocumentView[]) => list.map((d) => (d.id === id ? { ...d, ...applied, updatedAt: new Date() } : d));
      showLocal(merge(localRef.current));
      showCloud(merge(cloudRef.current));
    },
    [env, serviceFolderId, showLocal, showCloud],
  );

  const deleteDocument = useCallback(
    async (id: string) => {
      const record = await env.service.getDocument(id);
      const serviceId = serviceIdOf(id, record);
      if (record) await env.service.deleteDocument(id);
      try {
        await env.collab.clearStorage(id);
      } catch {
        // the collaborative copy may never have been created
      }
      if (authRef.current && serviceId) {
        try {
          await env.api.delete(apiPaths.document(serviceId));
        } catch (error) {
          console.warn('⚠️ [DocumentData] Service delete failed:', id, error);
        }
      }
      const keep = (d: DocumentView) => d.id !== id && (!serviceId || (d.id !== serviceId && d.sync.cloudId !== serviceId));
      showLocal(localRef.current.filter(keep));
      showCloud(cloudRef.current.filter(keep));
      closeTabForDeletedDocument(id, env.tabs);
    },
    [env, showLocal, showCloud],
  );

  const autoSaveDocument = useCallback(
    (id: string, content: string) => {
      const bare = stripDocPrefix(id);
      if (cloudRef.current.some((d) => d.id === id || d.id === bare)) return;
      const known = localRef.current.some((d) => d.id === id);
      if (!cloudFetchedRef.current && !known) return;
      const state = env.collab.currentState(id);
      const changes: Partial<DocumentRecord> = { content };
      if (state) changes.yjsStateB64 = state;
      void env.service.updateDocument(id, changes).catch((error) => console.warn('⚠️ [DocumentData] Auto-save failed:', id, error));
      showLocal(
        localRef.current.map((d) =>
          d.id === id ? { ...d, content, updatedAt: new Date(), sync: state ? { ...d.sync, yjsStateB64: state } : d.sync } : d,
        ),
      );
    },
    [env, showLocal],
  );

  // The stored Markdown follows the editor: after each pause in local editing the
  // collaborative store hands over the document's Markdown. Only documents of the
  // local list are saved, so nothing without a record (a version, a shared
  // document) ever gets one made for it.
  useEffect(
    () =>
      env.collab.watchLocalEdits?.({
        target: (bareId) => localRef.current.find((d) => extractUuid(d.id) === bareId)?.id ?? null,
        save: (id, markdown) => autoSaveDocument(id, markdown),
      }),
    [env, autoSaveDocument],
  );

  const value = useMemo<DocumentDataValue>(
    () => ({
      documents,
      localDocs,
      cloudDocs,
      cloudFetched,
      localLoaded,
      getDocument,
      createDocument,
      duplicateDocument,
      updateDocument,
      deleteDocument,
      refreshDocuments,
      autoSaveDocument,
    }),
    [documents, localDocs, cloudDocs, cloudFetched, localLoaded, getDocument, createDocument, duplicateDocument, updateDocument, deleteDocument, refreshDocuments, autoSaveDocument],
  );

  return <DocumentDataContext.Provider value={value}>{children}</DocumentDataContext.Provider>;
}

export function useDocumentData(): DocumentDataValue {
  const value = useContext(DocumentDataContext);
  if (!value) throw new Error('useDocumentData must be used within DocumentDataProvider');
  return value;
}

// The context when a provider is mounted above, else null (for views that can do without it).
export function useOptionalDocumentData(): DocumentDataValue | null {
  return useContext(DocumentDataContext);
}

// useWorkspaceDocuments joins the workspace context and the document context for views.
export function useWorkspaceDocuments() {
  const workspace = useWorkspaceData();
  const documentData = useDocumentData();
  return {
    ...documentData,
    workspaces: workspace.workspaces,
    currentWorkspace: workspace.currentWorkspace,
    isLoading: workspace.isLoading || !documentData.localLoaded,
    error: workspace.error,
    switchWorkspace: workspace.switchWorkspace,
    createWorkspace: workspace.createWorkspace,
  };
}
