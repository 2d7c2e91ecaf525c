import type { Editor } from '@tiptap/core';

/**
 * Applies the spell-check preference to the editor. The attribute is part of the
 * editor's props, not set on its element, because the view rewrites its element's
 * attributes from the props on every update.
 */
export function applySpellCheck(editor: Editor, on: boolean): void {
  if (editor.isDestroyed) return;
  const editorProps = editor.options.editorProps ?? {};
  const current = typeof editorProps.attributes === 'object' ? editorProps.attributes : {};
  if (current.spellcheck === String(on)) return;
  editor.setOptions({ editorProps: { ...editorProps, attributes: { ...current, spellcheck: String(on) } } });
}
