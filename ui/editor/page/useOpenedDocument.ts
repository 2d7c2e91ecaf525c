import { useEffect, useState } from 'react';
import { useOptionalDocumentData } from '../../data/documents/DocumentDataProvider';

/**
 * Opens a document through the library before its editor binds, however the
 * page was reached (sidebar, tab, address, reload): the library fills an empty
 * collaborative document from what it stored, its state or its Markdown, and the
 * editor's first load then takes the hand-over. Filling never repeats: the
 * library leaves a document that already has content alone.
 *
 * True once the document is open. Without a document context (pages embedding
 * the editor on their own) there is nothing to open and it is true at once.
 */
export function useOpenedDocument(documentId: string): boolean {
  const library = useOptionalDocumentData();
  const getDocument = library?.getDocument;
  // The library can look a record up only once its list has been read.
  const listLoaded = library?.localLoaded ?? false;
  const [openedId, setOpenedId] = useState<string | null>(null);

  useEffect(() => {
    if (!getDocument || !listLoaded) return;
    let current = true;
    getDocument(documentId)
      .catch((error) => console.warn('⚠️ [EditorPage] Opening through the library failed:', documentId, error))
      .finally(() => {
        if (current) setOpenedId(documentId);
      });
    return () => {
      current = false;
    };
  }, [documentId, getDocument, listLoaded]);

  return !library || openedId === documentId;
}
