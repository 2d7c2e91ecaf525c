// What the document context works with: the library service, the cloud API, the
// collaborative store, the tab store and the sync layer's seams. Production uses
// the page's single instances; tests and the sync layer replace parts of it.

import { apiClient } from '../../cloud/api-client';
import { binaryToBase64 } from '../../markdown/yjs';
import { ContentAutoSave, type ContentSink } from '../collab/contentAutoSave';
import { hydrateDocument } from '../collab/hydration';
import { yjsDocumentManager } from '../collab/yjsDocumentManager';
import { versionHistoryStore } from '../history/versionHistoryStore';
import { extractUuid } from '../ids';
import { safeStorage } from '../storage';
import { GLOBAL_SYNC_MODE_KEY } from '../sync-context';
import { useTabStore, type TabStore } from '../tabs/tabStore';
import { workspaceService, type WorkspaceApi, type WorkspaceService } from '../workspace-service';

// The collaborative store as the document context uses it; ids are library ids,
// the store itself keys documents by their bare UUID.
export interface CollabAccess {
  hydrate(id: string, markdown: string | null | undefined, yjsStateB64: string | null | undefined, isAuthenticated: boolean): Promise<void>;
  markAsCloudOnly(id: string): void;
  // Deletes every local copy of the document's text: its collaborative database
  // and the import versions kept for it.
  clearStorage(id: string): Promise<void>;
  // The full state kept locally for the document as Base64, or null when it has none.
  loadStoredState(id: string): Promise<string | null>;
  // The in-memory document's full state as Base64, or null when it is not loaded.
  currentState(id: string): string | null;
  // Hands the Markdown of each document to the sink once per pause in local
  // editing; returns the function that stops it.
  watchLocalEdits?(sink: ContentSink): () => void;
}

// Seams filled by the sync layer (pushing folders, link repair, the global mode).
export interface SyncSeams {
  isGlobalSyncOnline(): boolean;
  // Pushes a local folder to the service; the mapping is read afterwards.
  pushFolder(folderId: string): Promise<void>;
  // Repairs local records' links after a listing of service document ids.
  repairLinks(workspaceId: string, listedIds: string[]): Promise<void>;
  // Receives { id, title, type } of every listed document for document links.
  setLinkSuggestions(list: { id: string; title: string; type: string }[]): void;
}

export interface DocumentEnvironment extends SyncSeams {
  service: WorkspaceService;
  api: WorkspaceApi;
  collab: CollabAccess;
  tabs: TabStore;
  events: EventTarget | undefined;
}

// An empty document's full state encodes to two zero bytes; anything longer holds content.
const EMPTY_STATE_BYTES = 2;

export const defaultCollabAccess: CollabAccess = {
  hydrate: (id, markdown, state, isAuthenticated) => hydrateDocument(id, markdown, state, isAuthenticated),
  markAsCloudOnly: (id) => yjsDocumentManager.markAsCloudOnly(extractUuid(id)),
  async clearStorage(id) {
    const results = await Promise.allSettled([yjsDocumentManager.clearDocumentStorage(extractUuid(id)), versionHistoryStore.deleteVersions(id)]);
    const failed = results.find((result) => result.status === 'rejected');
    if (failed) throw failed.reason;
  },
  async loadStoredState(id) {
    const bare = extractUuid(id);
    await yjsDocumentManager.ensureLoadedFromStorage(bare);
    const bytes = yjsDocumentManager.getYjsBinarySnapshot(bare);
    return bytes && bytes.length > EMPTY_STATE_BYTES ? binaryToBase64(bytes) : null;
  },
  currentState(id) {
    const bytes = yjsDocumentManager.getYjsBinarySnapshot(extractUuid(id));
    return bytes ? binaryToBase64(bytes) : null;
  },
  watchLocalEdits(sink) {
    const autoSave = new ContentAutoSave(yjsDocumentManager, sink);
    return () => autoSave.dispose();
  },
};

const seams: SyncSeams = {
  isGlobalSyncOnline: () => safeStorage.getItem(GLOBAL_SYNC_MODE_KEY) !== 'offline',
  pushFolder: async () => {},
  repairLinks: async () => {},
  setLinkSuggestions: () => {},
};

// registerDocumentSyncSeams lets the sync layer and the editor plug in; returns a
// function restoring the previous seams.
export function registerDocumentSyncSeams(next: Partial<SyncSeams>): () => void {
  const previous = { ...seams };
  Object.assign(seams, next);
  return () => void Object.assign(seams, previous);
}

export function defaultDocumentEnvironment(): DocumentEnvironment {
  return {
    service: workspaceService,
    api: apiClient,
    collab: defaultCollabAccess,
    tabs: useTabStore,
    events: typeof window !== 'undefined' ? window : undefined,
    isGlobalSyncOnline: () => seams.isGlobalSyncOnline(),
    pushFolder: (id) => seams.pushFolder(id),
    repairLinks: (ws, ids) => seams.repairLinks(ws, ids),
    setLinkSuggestions: (list) => seams.setLinkSuggestions(list),
  };
}
