import type { Editor } from '@tiptap/core';
import type * as Y from 'yjs';
import { isDataImageUri, storeImageAsset } from './assets';

export const MIGRATION_DELAY_MS = 200;
export const MIGRATION_RETRY_MS = 250;
export const MIGRATION_MAX_TRIES = 20;

/** Moves inline data-URI images into the "assets" map in one transaction outside the undo history. Returns how many moved. */
export function migrateInlineImages(editor: Editor, ydoc: Y.Doc): number {
  const tr = editor.state.tr;
  let moved = 0;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === 'image' && isDataImageUri(node.attrs.src)) {
      tr.setNodeAttribute(pos, 'src', storeImageAsset(ydoc, node.attrs.src));
      moved++;
    }
    return true;
  });
  if (moved) {
    tr.setMeta('addToHistory', false);
    editor.view.dispatch(tr);
  }
  return moved;
}

/** Schedules the one-time migration after loading; retries while the editor is not ready and editable. */
export function scheduleImageMigration(editor: Editor, ydoc: Y.Doc, setDirtySuppressed: (on: boolean) => void): () => void {
  let tries = 0;
  let timer: ReturnType<typeof setTimeout>;
  const run = () => {
    tries++;
    if (editor.isDestroyed || !editor.isEditable) {
      if (tries < MIGRATION_MAX_TRIES) timer = setTimeout(run, MIGRATION_RETRY_MS);
      return;
    }
    setDirtySuppressed(true);
    try {
      migrateInlineImages(editor, ydoc);
    } catch (error) {
      console.warn('⚠️ Inline image → asset migration failed:', error);
    } finally {
      setDirtySuppressed(false);
    }
  };
  timer = setTimeout(run, MIGRATION_DELAY_MS);
  return () => clearTimeout(timer);
}
