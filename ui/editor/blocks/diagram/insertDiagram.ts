import type { Editor } from '@tiptap/core';

/** The code a diagram gets when the page inserts one without a choice. */
export const DEFAULT_INSERTED_DIAGRAM = ['flowchart TD', '  A[Start] --> B{Decision}', '  B -->|Yes| C[End]', '  B -->|No| A'].join('\n');

/** Wait between placing the cursor and inserting, so a closing dialog has handed focus back first. */
export const INSERT_DELAY_MS = 100;

/**
 * insertDiagram puts the cursor at the end of the selection and, a moment
 * later, inserts an empty paragraph, a diagram block with `code` and another
 * empty paragraph there, so text can be typed on both sides of the block.
 */
export function insertDiagram(editor: Editor, code: string = DEFAULT_INSERTED_DIAGRAM): void {
  if (editor.isDestroyed || !editor.isEditable) return;
  editor.commands.setTextSelection(editor.state.selection.to);
  setTimeout(() => {
    if (editor.isDestroyed || !editor.isEditable) return;
    editor
      .chain()
      .focus()
      .insertContent([
        { type: 'paragraph' },
        { type: 'mermaid', attrs: { code, scale: 1, width: '780px' } },
        { type: 'paragraph' },
      ])
      .run();
  }, INSERT_DELAY_MS);
}
