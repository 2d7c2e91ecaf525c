import { yjsDocumentManager } from '../../data/collab/yjsDocumentManager';
import type { DocumentTextAccess } from './fileWatcherService';

/** The "content" text of documents open in the collaborative store. */
export const collabDocumentText: DocumentTextAccess = {
  read(documentId) {
    const entry = yjsDocumentManager.getDocumentInstance(documentId);
    return entry ? entry.ydoc.getText('content').toString() : null;
  },
  replace(documentId, text) {
    const entry = yjsDocumentManager.getDocumentInstance(documentId);
    if (!entry) throw new Error(`Document ${documentId} is not open`);
    entry.ydoc.transact(() => {
      const content = entry.ydoc.getText('content');
      content.delete(0, content.length);
      content.insert(0, text);
    });
  },
};
