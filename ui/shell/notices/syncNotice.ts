import type { LibraryDocument } from '../library/library';

export interface DocumentsNeedingSync {
  /** Created while not signed in: never pushed. */
  pureLocal: LibraryDocument[];
  /** Linked to the service but changed while offline. */
  modifiedOffline: LibraryDocument[];
}

export function documentsNeedingSync(documents: LibraryDocument[]): DocumentsNeedingSync {
  const pureLocal: LibraryDocument[] = [];
  const modifiedOffline: LibraryDocument[] = [];
  for (const doc of documents) {
    if (!doc.cloudId) pureLocal.push(doc);
    else if (doc.hasUnpushedChanges || doc.syncStatus === 'modified' || doc.syncStatus === 'pending') modifiedOffline.push(doc);
  }
  return { pureLocal, modifiedOffline };
}

export type PushOutcome = 'pushed' | 'skipped';

/** Toast after a push round: kind and text, or null when there is nothing to say. */
export function pushReport(pushed: number, skipped: number): { kind: 'warning' | 'success'; message: string } | null {
  if (skipped > 0) {
    return {
      kind: 'warning',
      message: `${pushed} document(s) pushed, ${skipped} skipped. Open the skipped document(s) to load their content, then push again.`,
    };
  }
  if (pushed > 0) return { kind: 'success', message: `${pushed} document(s) pushed to cloud.` };
  return null;
}

export const PUSH_FAILED_MESSAGE = 'Failed to push documents to cloud. Please try again.';

/** Pushes each listed document in turn (the caller refreshes the lists after). */
export async function pushDocuments(
  documents: LibraryDocument[],
  push: (doc: LibraryDocument) => Promise<PushOutcome>,
): Promise<{ pushed: number; skipped: number }> {
  let pushed = 0;
  let skipped = 0;
  for (const doc of documents) {
    if ((await push(doc)) === 'pushed') pushed += 1;
    else skipped += 1;
  }
  return { pushed, skipped };
}

// Seam: the document push of the sync layer is wired here.
let pushDocument: ((doc: LibraryDocument) => Promise<PushOutcome>) | null = null;

export function configureDocumentPush(fn: typeof pushDocument): void {
  pushDocument = fn;
}

export function getDocumentPush(): (doc: LibraryDocument) => Promise<PushOutcome> {
  return (
    pushDocument ??
    (() => Promise.reject(new Error('Cloud sync is not available in this version')))
  );
}
