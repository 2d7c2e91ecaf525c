import { extractUuid, toLocalDocId } from '../ids';
import { isDocumentSyncDisabled, type DocumentRecord } from '../records';

/** Reads one document record by id; undefined when there is none. */
export type DocumentLookup = (id: string) => Promise<Pick<DocumentRecord, 'syncStatus'> | undefined | null>;

export const PERMISSION_EVENTS = ['sync:mode-change', 'document-sync-status-changed', 'document-pushed-to-cloud'] as const;

/** The ids a document may be stored under, in lookup order, without repeats. */
export function candidateIds(documentId: string): string[] {
  const bare = extractUuid(documentId);
  return [...new Set([documentId, toLocalDocId(bare), bare])];
}

/**
 * Whether the document may use the live connection: yes unless its record is
 * sync-disabled. A failing lookup grants it, so a storage hiccup never cuts a
 * user off from collaborators.
 */
export async function hasSyncPermission(documentId: string, lookup: DocumentLookup): Promise<boolean> {
  try {
    for (const id of candidateIds(documentId)) {
      const record = await lookup(id);
      if (record) return !isDocumentSyncDisabled(record);
    }
    return true;
  } catch (error) {
    console.warn('⚠️ [useYjsDocument] Sync permission lookup failed, allowing sync:', error);
    return true;
  }
}

/** Whether a permission event concerns the document (events name it in any id form). */
export function eventConcernsDocument(event: Event, documentId: string): boolean {
  const detail = (event as CustomEvent<{ documentId?: string; docId?: string; id?: string } | null>).detail;
  const named = detail?.documentId ?? detail?.docId ?? detail?.id;
  if (!named) return true;
  return extractUuid(named) === extractUuid(documentId);
}
