import { useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import type * as Y from 'yjs';
import { yjsDocumentManager } from '../../data/collab';
import { createDocumentEditor } from '../core/createEditor';
import { startInitialLoad } from '../core/initialLoad';
import { scheduleImageMigration } from '../core/migrateImages';
import type { ExtensionOptions } from '../core/extensions';

export interface DocumentEditorInputs {
  documentId: string;
  ydoc: Y.Doc | null;
  provider?: { awareness?: unknown } | null;
  localLoaded: boolean;
  editable: boolean;
  user?: { name: string; color: string };
  /** Opens another document of the workspace (a click on a document link). */
  onNavigateToDocument?: (documentId: string, title: string) => void;
  /** The dialogs slash rows open and the documents "[[" offers; read when the editor is made. */
  slash?: ExtensionOptions['slash'];
  documentLinks?: ExtensionOptions['documentLinks'];
}

/**
 * One editor per collaborative document instance. The editor's element is
 * created once and handed out, so the page can move it between panes without
 * recreating the editor.
 */
export function useDocumentEditor(inputs: DocumentEditorInputs) {
  const { documentId, ydoc, provider, localLoaded, editable, user } = inputs;
  const [editor, setEditor] = useState<Editor | null>(null);
  const [loaded, setLoaded] = useState(false);
  const element = useRef<HTMLDivElement | null>(null);
  const programmatic = useRef(false);
  // The editor outlives renders; its link clicks reach the page's latest navigation.
  const navigateToDocument = useRef(inputs.onNavigateToDocument);
  navigateToDocument.current = inputs.onNavigateToDocument;
  element.current ??= typeof document === 'undefined' ? null : document.createElement('div');

  useEffect(() => {
    if (!ydoc || !element.current) return;
    const created = createDocumentEditor({
      ydoc,
      provider,
      user,
      element: element.current,
      editable,
      interactions: { navigateToDocument: (id, title) => navigateToDocument.current?.(id, title) },
      slash: inputs.slash,
      documentLinks: inputs.documentLinks,
    });
    setEditor(created);
    setLoaded(false);
    return () => {
      created.destroy();
      setEditor(null);
    };
    // The editor is rebuilt only for a new collaborative document or connection.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ydoc, provider]);

  useEffect(() => {
    editor?.setEditable(editable);
  }, [editor, editable]);

  useEffect(() => {
    if (!editor || !ydoc || !localLoaded) return;
    return startInitialLoad({
      editor,
      ydoc,
      documentId,
      setDirtySuppressed: (id, on) => yjsDocumentManager.setDirtySuppressed(id, on),
      setProgrammatic: (on) => {
        programmatic.current = on;
      },
      onDone: () => setLoaded(true),
    });
  }, [editor, ydoc, localLoaded, documentId]);

  // Inline images of older documents move into the assets map once loading is done.
  useEffect(() => {
    if (!editor || !ydoc || !loaded) return;
    const bareId = documentId.replace(/^doc_/, '');
    return scheduleImageMigration(editor, ydoc, (on) => yjsDocumentManager.setDirtySuppressed(bareId, on));
  }, [editor, ydoc, loaded, documentId]);

  return { editor, element: element.current, loaded, programmatic };
}
