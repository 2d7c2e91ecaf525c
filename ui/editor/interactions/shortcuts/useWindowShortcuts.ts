import { useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/core';
import { SKIPPED_WHEN_READ_ONLY, applyEditorZoom, isReservedEditorKey, shortcutOf, type ShortcutAction } from './windowShortcuts';

export type ShortcutHandlers = Partial<Record<Exclude<ShortcutAction, 'zoomIn' | 'zoomOut' | 'zoomReset'>, () => void>>;

/**
 * The editor page's keys, heard on the window: find, zoom, help and the
 * dialogs. Keys that would change the document do nothing while it is
 * read-only. While the editor has focus, the browser's own action for the
 * editor's heading, list and alignment keys is suppressed.
 */
export function useWindowShortcuts(editor: Editor | null, editable: boolean, handlers: ShortcutHandlers): void {
  const latest = useRef({ editable, handlers });
  latest.current = { editable, handlers };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // Taken already: the Markdown source's own search hears the find keys first while it has the focus.
      if (event.defaultPrevented) return;
      const action = shortcutOf(event);
      if (!action) return;
      const { editable: canEdit, handlers: current } = latest.current;
      if (!canEdit && SKIPPED_WHEN_READ_ONLY.has(action)) return;
      if (action === 'zoomIn' || action === 'zoomOut' || action === 'zoomReset') {
        event.preventDefault();
        applyEditorZoom(document.documentElement, action);
        return;
      }
      const handler = current[action];
      if (!handler) return;
      event.preventDefault();
      handler();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => {
    if (!editor) return;
    // Bubbling to the window comes after the editor's own key handling, so its bindings still run.
    const onKey = (event: KeyboardEvent) => {
      if (!editor.isDestroyed && editor.view.hasFocus() && isReservedEditorKey(event)) event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [editor]);
}
