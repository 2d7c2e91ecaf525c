import { Editor } from '@tiptap/core';
import type * as Y from 'yjs';
import { createExtensions, type ExtensionOptions } from './extensions';

export interface DocumentEditorOptions extends ExtensionOptions {
  element?: HTMLElement | null;
  editable?: boolean;
  onUpdate?: () => void;
}

/** One editor bound to a collaborative document; the document, not the editor, owns the text. */
export function createDocumentEditor(options: DocumentEditorOptions): Editor {
  return new Editor({
    element: options.element ?? undefined,
    editable: options.editable ?? true,
    extensions: createExtensions(options),
    editorProps: { attributes: { class: 'quorvel-editor prose', spellcheck: 'true' } },
    ...(options.onUpdate ? { onUpdate: options.onUpdate } : {}),
  });
}

export function contentFragment(ydoc: Y.Doc): Y.XmlFragment {
  return ydoc.getXmlFragment('content');
}
