// The collaborative documents as the sync layer needs them: loaded from their local
// database, held while a push or pull works on them, and able to tell the user's own
// edits from merges.

import * as Y from 'yjs';
import { NON_DIRTY_ORIGINS } from '../../data/collab/origins';
import { isConnectionOrigin, yjsDocumentManager, type YjsDocumentManager } from '../../data/collab/yjsDocumentManager';

export const LOCAL_LOAD_TIMEOUT_MS = 2000;

export interface HeldDocument {
  doc: Y.Doc;
  // True for the origin of an update the user made (not storage, the live connection or a merge).
  isLocalEdit(origin: unknown): boolean;
}

export interface SyncDocumentStore {
  // Runs `work` on the document (keyed by its bare UUID) once its local state is loaded.
  withDocument<T>(bareId: string, work: (held: HeldDocument) => Promise<T>): Promise<T>;
  // The state vector of the document while it is in memory, else null.
  stateVector(bareId: string): Uint8Array | null;
}

export function managerDocumentStore(manager: YjsDocumentManager = yjsDocumentManager, timeoutMs = LOCAL_LOAD_TIMEOUT_MS): SyncDocumentStore {
  return {
    async withDocument(bareId, work) {
      const entry = manager.getDocument(bareId, { enableWebSocket: false });
      try {
        if (!entry.isInitialized) {
          let timer: ReturnType<typeof setTimeout> | undefined;
          await Promise.race([entry.indexeddbProvider.whenSynced, new Promise<void>((resolve) => (timer = setTimeout(resolve, timeoutMs)))]);
          if (timer !== undefined) clearTimeout(timer);
        }
        const isLocalEdit = (origin: unknown) =>
          !NON_DIRTY_ORIGINS.has(origin) && origin !== entry.indexeddbProvider && !isConnectionOrigin(entry.websocketProvider, origin);
        return await work({ doc: entry.ydoc, isLocalEdit });
      } finally {
        manager.releaseDocument(bareId);
      }
    },
    stateVector(bareId) {
      const entry = manager.getDocumentInstance(bareId);
      return entry ? Y.encodeStateVector(entry.ydoc) : null;
    },
  };
}
