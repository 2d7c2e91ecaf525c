/**
 * Importing a file over a document of the same title. The earlier text is kept
 * as a version and the file's text becomes the document's, in the
 * collaborative state that editors show and save — signed in or not. Both
 * texts go through the same conversion the editor applies before they are
 * compared, so a file that only differs in how the editor would write it
 * counts as the same text.
 */
import { createDocument as parseHtml } from '@tiptap/core';
import { extractUuid } from '../../data/ids';
import { versionHistoryStore, type VersionHistoryStore } from '../../data/history/versionHistoryStore';
import { yjsDocumentManager, type YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { editorJsonToMarkdown, markdownToHtml, yjsToMarkdown } from '../../markdown';
import type { EditorNode } from '../../markdown';
import { editorSchema, replaceFragmentWithHtml } from '../core/fragmentContent';

export const ORIGIN_FILE_IMPORT = 'file-import';
export const BEFORE_IMPORT_COMMENT = 'Before import from file';
/** How long the document's stored state may take to load before the import gives up on it. */
export const LOAD_WAIT_MS = 10_000;

export type ReimportOutcome = 'updated' | 'up-to-date' | 'failed';

export interface ReimportDeps {
  manager?: Pick<YjsDocumentManager, 'getDocument' | 'releaseDocument'>;
  versions?: Pick<VersionHistoryStore, 'createVersion'>;
  /** Writes the document record's Markdown (the library's update). */
  saveContent(id: string, content: string): Promise<void>;
}

/** Markdown as the editor would write it after reading it; line endings unified. */
export function normalizedMarkdown(markdown: string): string {
  const unified = markdown.replace(/\r\n?/g, '\n');
  if (!unified.trim()) return '';
  const node = parseHtml(markdownToHtml(unified), editorSchema());
  return editorJsonToMarkdown(node.toJSON() as EditorNode).replace(/\r\n?/g, '\n');
}

/** Whether a document's stored state has loaded, waiting at most LOAD_WAIT_MS for it. */
export function loaded(entry: { isInitialized: boolean; indexeddbProvider: { whenSynced: Promise<unknown> } }): Promise<boolean> {
  if (entry.isInitialized) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), LOAD_WAIT_MS);
    entry.indexeddbProvider.whenSynced.then(
      () => {
        clearTimeout(timer);
        resolve(true);
      },
      () => {
        clearTimeout(timer);
        resolve(false);
      },
    );
  });
}

/**
 * Replaces the text of document `document` by `fileMarkdown` unless it already
 * holds the same text. The earlier text is stored as a version first; when that
 * fails nothing is changed.
 */
export async function reimportDocument(
  document: { id: string; content?: string | null },
  fileMarkdown: string,
  deps: ReimportDeps,
): Promise<ReimportOutcome> {
  const manager = deps.manager ?? yjsDocumentManager;
  const versions = deps.versions ?? versionHistoryStore;
  const id = extractUuid(document.id);
  const entry = manager.getDocument(id, { enableWebSocket: false });
  try {
    if (!(await loaded(entry))) {
      console.error('❌ [Import] Stored state did not load:', document.id);
      return 'failed';
    }
    const fragment = entry.ydoc.getXmlFragment('content');
    // A document never opened has no state yet: its record holds its text.
    const current = fragment.length > 0 ? yjsToMarkdown(entry.ydoc).replace(/\r\n?/g, '\n') : normalizedMarkdown(document.content ?? '');
    const incoming = normalizedMarkdown(fileMarkdown);
    if (incoming === current) return 'up-to-date';
    const version = await versions.createVersion(document.id, current, BEFORE_IMPORT_COMMENT);
    if (version === null) return 'failed';
    replaceFragmentWithHtml(fragment, markdownToHtml(fileMarkdown), ORIGIN_FILE_IMPORT);
    await deps.saveContent(document.id, fileMarkdown);
    return 'updated';
  } catch (error) {
    console.error('❌ [Import] Re-import failed:', document.id, error);
    return 'failed';
  } finally {
    manager.releaseDocument(id);
  }
}
