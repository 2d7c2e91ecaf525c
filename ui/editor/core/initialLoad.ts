import type { Editor } from '@tiptap/core';
import * as Y from 'yjs';
import { ORIGIN_INITIAL_HYDRATION } from '../../data/collab/origins';

export const FIRST_ATTEMPT_DELAY_MS = 50;
export const RETRY_DELAY_MS = 100;
export const MAX_LOAD_ATTEMPTS = 15;
export const INIT_MARKDOWN = '_init_markdown';

export interface InitialLoadOptions {
  editor: Editor;
  ydoc: Y.Doc;
  documentId: string;
  /** Dirty marking of the collaborative store, keyed by the id without its "doc_" prefix. */
  setDirtySuppressed: (id: string, on: boolean) => void;
  /** Raised while the page itself replaces the content. */
  setProgrammatic: (on: boolean) => void;
  onDone?: () => void;
  nextFrame?: (fn: () => void) => void;
}

/**
 * Moves the hand-over HTML into the editor once, when the collaborative state has
 * no content of its own. Returns a function that cancels a pending attempt.
 */
export function startInitialLoad(options: InitialLoadOptions): () => void {
  const { editor, ydoc } = options;
  const fragment = ydoc.getXmlFragment('content');
  const handover = ydoc.getText(INIT_MARKDOWN);
  const bareId = options.documentId.replace(/^doc_/, '');
  const nextFrame = options.nextFrame ?? ((fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => fn()) : setTimeout(fn, 16)));
  let timer: ReturnType<typeof setTimeout> | undefined;
  let cancelled = false;

  const finish = () => {
    options.onDone?.();
  };

  // The collaborative state wins over the stored Markdown.
  if (fragment.length > 0) {
    finish();
    return () => {};
  }
  const html = handover.toString();
  if (!html) {
    finish();
    return () => {};
  }

  let attempts = 0;
  const attempt = () => {
    if (cancelled) return;
    attempts++;
    let loaded = false;
    try {
      if (!editor.isDestroyed && editor.view) {
        options.setProgrammatic(true);
        options.setDirtySuppressed(bareId, true);
        try {
          editor.commands.setContent(html, { emitUpdate: false });
        } finally {
          options.setDirtySuppressed(bareId, false);
        }
        loaded = fragment.length > 0;
      }
    } catch (error) {
      console.error(`❌ [STEP 4] Attempt ${attempts} failed:`, error);
    }
    if (loaded) {
      ydoc.transact(() => handover.delete(0, handover.length), ORIGIN_INITIAL_HYDRATION);
      finish();
      nextFrame(() => options.setProgrammatic(false));
      return;
    }
    options.setProgrammatic(false);
    if (attempts < MAX_LOAD_ATTEMPTS) timer = setTimeout(attempt, RETRY_DELAY_MS);
  };
  timer = setTimeout(attempt, FIRST_ATTEMPT_DELAY_MS);
  return () => {
    cancelled = true;
    clearTimeout(timer);
  };
}
