import { registryKey, yjsDocumentManager, type YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { versionHistoryStore } from '../../data/history/versionHistoryStore';
import type { DocumentRecord } from '../../data/records';
import { replaceFragmentWithHtml } from '../../editor/core/fragmentContent';
import { INIT_MARKDOWN } from '../../editor/core/initialLoad';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import { CONTENT_FRAGMENT, yjsToMarkdown } from '../../markdown/yjs';
import { mergeCanvasIntoMarkdown } from '../model/merge';
import type { CanvasEdge, CanvasNode, SavedMindmap } from '../model/types';

/** Origin of the change that writes a map back into its document. */
export const ORIGIN_MINDMAP_MERGE = 'mindmap-merge';
export const MERGE_VERSION_COMMENT = 'Before mind-map merge';

export interface StudioDocuments {
  getDocument(id: string): Promise<DocumentRecord | undefined>;
  updateDocument(id: string, changes: Partial<DocumentRecord>): Promise<void>;
}

export interface StudioBridgeDeps {
  documents: StudioDocuments;
  manager?: Pick<YjsDocumentManager, 'getDocument' | 'releaseDocument' | 'ensureLoadedFromStorage'>;
  createVersion?: (documentId: string, content: string, comment: string) => Promise<unknown>;
}

/**
 * Runs `work` on the document's collaborative state, opened through the
 * manager (and released after), once local storage has been read.
 */
async function withCollabDocument<T>(documentId: string, deps: StudioBridgeDeps, work: (entry: { ydoc: import('yjs').Doc }) => T | Promise<T>): Promise<T> {
  const manager = deps.manager ?? yjsDocumentManager;
  const key = registryKey(documentId);
  const entry = manager.getDocument(key, { enableWebSocket: false });
  try {
    await manager.ensureLoadedFromStorage(key);
    return await work(entry);
  } finally {
    manager.releaseDocument(key);
  }
}

/**
 * The document's text as the user sees it now: the collaborative state first
 * (the record's `content` may be stale), the record when that state is still
 * empty. A map document's content is its map, never text.
 */
export async function readDocumentMarkdown(documentId: string, deps: StudioBridgeDeps): Promise<string> {
  const record = await deps.documents.getDocument(documentId);
  const fallback = record && record.type !== 'mindmap' ? record.content ?? '' : '';
  return withCollabDocument(documentId, deps, ({ ydoc }) => {
    if (ydoc.getXmlFragment(CONTENT_FRAGMENT).length === 0) return fallback;
    return yjsToMarkdown(ydoc);
  });
}

export type SaveOutcome = 'saved' | 'deleted';

/** Stores the map in the document's metadata; a deleted document is never re-created. */
export async function saveMindmapToDocument(documentId: string, map: SavedMindmap, deps: Pick<StudioBridgeDeps, 'documents'>): Promise<SaveOutcome> {
  const record = await deps.documents.getDocument(documentId);
  if (!record) return 'deleted';
  await deps.documents.updateDocument(documentId, { metadata: { ...(record.metadata ?? {}), mindmapData: map } });
  return 'saved';
}

export type BackOutcome = { kind: 'merged'; changed: boolean } | { kind: 'kept' } | { kind: 'deleted' } | { kind: 'map-document' };

/**
 * "Back": merges the canvas into the document's text as it is now, keeps
 * the text before as a version, and applies the result as one change.
 */
export async function mergeBackIntoDocument(
  documentId: string,
  canvas: { source: string; nodes: readonly CanvasNode[]; edges: readonly CanvasEdge[] },
  deps: StudioBridgeDeps,
): Promise<BackOutcome> {
  const record = await deps.documents.getDocument(documentId);
  if (!record) return { kind: 'deleted' };
  // A map document's content is its map (saved with it), not text to merge into.
  if (record.type === 'mindmap') return { kind: 'map-document' };
  return withCollabDocument(documentId, deps, async ({ ydoc }) => {
    const fragment = ydoc.getXmlFragment(CONTENT_FRAGMENT);
    const current = fragment.length === 0 ? (record.content ?? '') : yjsToMarkdown(ydoc);
    const outcome = mergeCanvasIntoMarkdown({ current, source: canvas.source, nodes: canvas.nodes, edges: canvas.edges });
    if (outcome.kind === 'kept') return { kind: 'kept' } as const;
    if (!outcome.changed) return { kind: 'merged', changed: false } as const;
    if (current.trim() !== '') await (deps.createVersion ?? versionHistoryStore.createVersion.bind(versionHistoryStore))(documentId, current, MERGE_VERSION_COMMENT);
    const html = markdownToHtml(outcome.text);
    ydoc.transact(() => {
      replaceFragmentWithHtml(fragment, html, ORIGIN_MINDMAP_MERGE);
      const handOver = ydoc.getText(INIT_MARKDOWN);
      if (handOver.length > 0) handOver.delete(0, handOver.length);
    }, ORIGIN_MINDMAP_MERGE);
    return { kind: 'merged', changed: true } as const;
  });
}
