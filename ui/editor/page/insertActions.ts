import type { CommandProps, Editor } from '@tiptap/core';
import { NodeSelection, TextSelection } from '@tiptap/pm/state';

/** The formula a new block starts with, so the user sees typesetting at once and edits from there. */
export const SAMPLE_FORMULA = String.raw`\int_0^1 x^2\,dx = \frac{1}{3}`;

// Every insertion checks editability itself: a read-only editor can still be reached
// through a stale toolbar or a keyboard shortcut, and must not change.
function editable(editor: Editor | null | undefined): editor is Editor {
  return !!editor && !editor.isDestroyed && editor.isEditable;
}

/**
 * An inserted atom block ends up selected; the next insertion would replace it.
 * The cursor moves into the text block after it instead (a new paragraph when
 * there is none), so blocks inserted one after the other all stay.
 */
export function leaveInsertedBlock({ tr, dispatch }: CommandProps): boolean {
  const selection = tr.selection;
  if (!(selection instanceof NodeSelection) || !selection.node.isBlock) return true;
  if (!dispatch) return true;
  const next = tr.doc.resolve(selection.to).nodeAfter;
  if (!next || !next.isTextblock) {
    const paragraph = tr.doc.type.schema.nodes.paragraph.create();
    tr.insert(selection.to, paragraph);
  }
  tr.setSelection(TextSelection.create(tr.doc, selection.to + 1));
  return true;
}

/** Inserts display math at the selection; blank LaTeX inserts nothing. */
export function insertFormula(editor: Editor | null | undefined, latex: string): boolean {
  const source = latex.trim();
  if (!editable(editor) || !source) return false;
  return editor.chain().focus().insertBlockMath({ latex: source }).command(leaveInsertedBlock).run();
}

/** Inserts the default chart drawn as the given type. */
export function insertChartOfType(editor: Editor | null | undefined, chartType = 'bar'): boolean {
  if (!editable(editor)) return false;
  return editor.chain().focus().insertChart(chartType).command(leaveInsertedBlock).run();
}

/** Inserts a table of contents block at the selection. */
export function insertTableOfContents(editor: Editor | null | undefined): boolean {
  if (!editable(editor)) return false;
  return editor.chain().focus().insertTOC().command(leaveInsertedBlock).run();
}

export { editable as canInsert };
