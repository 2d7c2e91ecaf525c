import * as Y from 'yjs';
import { extractUuid } from '../ids';
import { bytesToBase64 } from '../collab/base64';
import type { YjsDocumentManager } from '../collab/yjsDocumentManager';

export const RELOAD_SNAPSHOT_PREFIX = 'kavrinel:snapshot:';

export interface ReloadSnapshotOptions {
  reason: string;
  filePath?: string;
  timestamp?: number;
}

export interface ReloadSnapshot {
  documentId: string;
  timestamp: number;
  reason: string;
  filePath?: string;
  /** Base64 of the state vector, or null when the document was not in memory. */
  vector: string | null;
}

type SnapshotStorage = Pick<Storage, 'setItem'>;

function platformStorage(): SnapshotStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/**
 * Records which state a document had right before its text is replaced by a
 * file's new content, so that the earlier state stays identifiable.
 */
export function snapshotBeforeReload(
  documentId: string,
  options: ReloadSnapshotOptions,
  manager: Pick<YjsDocumentManager, 'getDocumentInstance'>,
  storage: SnapshotStorage | null = platformStorage(),
): ReloadSnapshot | null {
  try {
    const timestamp = options.timestamp ?? Date.now();
    const entry = manager.getDocumentInstance(extractUuid(documentId)) ?? manager.getDocumentInstance(documentId);
    let vector: string | null = null;
    if (entry) {
      vector = bytesToBase64(Y.encodeStateVector(entry.ydoc));
    } else {
      console.warn('⚠️ [Snapshot] No ydoc for', documentId);
    }
    const snapshot: ReloadSnapshot = { documentId, timestamp, reason: options.reason, filePath: options.filePath, vector };
    try {
      if (!storage) throw new Error('local storage unavailable');
      storage.setItem(`${RELOAD_SNAPSHOT_PREFIX}${documentId}:${timestamp}`, JSON.stringify(snapshot));
    } catch (error) {
      console.warn('⚠️ [Snapshot] Failed to persist to localStorage', error);
    }
    return snapshot;
  } catch (error) {
    console.error('❌ [Snapshot] Failed:', error);
    return null;
  }
}
