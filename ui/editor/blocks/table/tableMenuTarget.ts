import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { CellSelection } from '@tiptap/pm/tables';

function cellStart(editor: Editor, cell: HTMLElement): number | null {
  const { state, view } = editor;
  let inside: number;
  try {
    inside = view.posAtDOM(cell, 0);
  } catch {
    return null;
  }
  const $inside = state.doc.resolve(Math.min(inside, state.doc.content.size));
  for (let depth = $inside.depth; depth > 0; depth--) {
    const role = $inside.node(depth).type.spec.tableRole;
    if (role === 'cell' || role === 'header_cell') return $inside.before(depth);
  }
  return null;
}

function selectionCovers(editor: Editor, start: number): boolean {
  const { selection, doc } = editor.state;
  if (selection instanceof CellSelection) {
    let covered = false;
    selection.forEachCell((_node, pos) => {
      if (pos === start) covered = true;
    });
    return covered;
  }
  const cell = doc.nodeAt(start);
  return !!cell && selection.from > start && selection.to < start + cell.nodeSize;
}

/**
 * The table cell a right click should open the table menu for, or null to leave the click alone.
 * The selection moves into the clicked cell first (a multi-cell selection that holds it is kept),
 * so the menu's commands act where the user clicked.
 */
export function tableMenuTarget(editor: Editor, target: EventTarget | null): HTMLElement | null {
  if (editor.isDestroyed || !editor.isEditable || !(target instanceof Element)) return null;
  const dom = editor.view.dom;
  const cell = target.closest('td, th');
  if (!(cell instanceof HTMLElement) || !dom.contains(cell)) return null;
  const start = cellStart(editor, cell);
  if (start === null) return null;
  if (!selectionCovers(editor, start)) {
    const { state } = editor;
    editor.view.dispatch(state.tr.setSelection(TextSelection.near(state.doc.resolve(start + 1))));
  }
  return editor.can().addRowAfter() || editor.can().addColumnAfter() ? cell : null;
}
