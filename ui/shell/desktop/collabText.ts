import { registryKey, yjsDocumentManager, type YjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import { snapshotBeforeReload } from '../../data/history/reloadSnapshot';
import { replaceFragmentWithHtml } from '../../editor/core/fragmentContent';
import { INIT_MARKDOWN } from '../../editor/core/initialLoad';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import { CONTENT_FRAGMENT, yjsToMarkdown } from '../../markdown/yjs';
import { fileWatcherService, type DocumentTextAccess, type ExternalChange, type FileWatcherService } from './fileWatcherService';

/** Origin of the change that takes a file's new text into its open document. */
export const ORIGIN_FILE_RELOAD = 'external-file-reload';

type OpenDocuments = Pick<YjsDocumentManager, 'getDocumentInstance'>;

/**
 * The text of documents open in the collaborative store, as Markdown: the
 * editor's tree is read and written through the same converters as everywhere
 * else, so a reloaded file looks in the editor as it would after an import.
 */
export function createCollabDocumentText(manager: OpenDocuments = yjsDocumentManager): DocumentTextAccess {
  const entryOf = (documentId: string) => manager.getDocumentInstance(registryKey(documentId)) ?? manager.getDocumentInstance(documentId);
  return {
    read(documentId) {
      const entry = entryOf(documentId);
      return entry ? yjsToMarkdown(entry.ydoc) : null;
    },
    replace(documentId, markdown) {
      const entry = entryOf(documentId);
      if (!entry) throw new Error(`Document ${documentId} is not open`);
      const { ydoc } = entry;
      const html = markdownToHtml(markdown);
      ydoc.transact(() => {
        replaceFragmentWithHtml(ydoc.getXmlFragment(CONTENT_FRAGMENT), html, ORIGIN_FILE_RELOAD);
        // HTML still waiting for the editor's first load is older than the file: it must not come back.
        const handOver = ydoc.getText(INIT_MARKDOWN);
        if (handOver.length > 0) handOver.delete(0, handOver.length);
      }, ORIGIN_FILE_RELOAD);
    },
  };
}

export const collabDocumentText = createCollabDocumentText();

export interface FileReloadDeps {
  watcher?: Pick<FileWatcherService, 'reloadDocument'>;
  manager?: OpenDocuments;
  /** Where the reload snapshot is written; local storage when left out. */
  snapshotStorage?: Pick<Storage, 'setItem'> | null;
}

/**
 * The answer "Reload file": first records which state the document had, then
 * replaces its text with the file's when the two differ. True when it was replaced.
 */
export function reloadExternalChange(change: ExternalChange, deps: FileReloadDeps = {}): Promise<boolean> {
  const manager = deps.manager ?? yjsDocumentManager;
  snapshotBeforeReload(change.documentId, { reason: 'external-file-reload', filePath: change.filePath, timestamp: Date.now() }, manager, deps.snapshotStorage);
  const text = deps.manager ? createCollabDocumentText(manager) : collabDocumentText;
  return (deps.watcher ?? fileWatcherService).reloadDocument(change.documentId, text);
}
