import { Extension, type Editor } from '@tiptap/core';
import type * as Y from 'yjs';

export interface DocumentAssetsOptions {
  ydoc: Y.Doc | null;
}

/** Keeps the collaborative document at hand for the image-asset functions (paste, drop, dialogs, copy). */
export const DocumentAssets = Extension.create<DocumentAssetsOptions, { ydoc: Y.Doc | null }>({
  name: 'documentAssets',
  addOptions() {
    return { ydoc: null };
  },
  addStorage() {
    return { ydoc: this.options.ydoc };
  },
});

/** The collaborative document whose "assets" map holds this editor's images. */
export function documentOf(editor: Editor): Y.Doc | null {
  const storage = (editor.storage as unknown as Record<string, { ydoc?: Y.Doc | null } | undefined>).documentAssets;
  return storage?.ydoc ?? null;
}
