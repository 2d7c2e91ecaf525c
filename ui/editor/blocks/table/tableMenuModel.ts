import type { ChainedCommands, CommandProps, Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { CellSelection, isInTable, selectionCell } from '@tiptap/pm/tables';

/** Width of every table submenu, and the room it needs beside its parent (the width plus a small gap). */
export const SUBMENU_WIDTH = 220;
export const SUBMENU_ROOM = 228;
/** Delay before a submenu closes once the pointer has left it, so a diagonal move towards it does not lose it. */
export const SUBMENU_CLOSE_DELAY_MS = 150;

/** A submenu opens to the left of its parent item when too little of the window remains on the right. */
export function submenuOpensLeft(parentRight: number, viewportWidth: number): boolean {
  return viewportWidth - parentRight < SUBMENU_ROOM;
}

export interface CellBackground {
  label: string;
  /** The stored `background` value; null removes it. */
  value: string | null;
}

export const CELL_BACKGROUNDS: readonly CellBackground[] = [
  { label: 'None', value: null },
  { label: 'Gray', value: 'rgba(128,128,128,0.15)' },
  { label: 'Red', value: 'rgba(239,68,68,0.15)' },
  { label: 'Yellow', value: 'rgba(234,179,8,0.15)' },
  { label: 'Green', value: 'rgba(34,197,94,0.15)' },
  { label: 'Blue', value: 'rgba(59,130,246,0.15)' },
  { label: 'Purple', value: 'rgba(168,85,247,0.15)' },
];

type Apply = (chain: ChainedCommands) => ChainedCommands;

export interface TableMenuAction {
  kind: 'action';
  label: string;
  apply: Apply;
  /** Colour shown beside the label (background swatches). */
  swatch?: string | null;
  danger?: boolean;
}

export interface TableSubmenu {
  kind: 'submenu';
  label: string;
  items: readonly TableMenuEntry[];
}

export type TableMenuEntry = TableMenuAction | TableSubmenu;

function cellsToClear(props: Pick<CommandProps, 'state'>): { node: PMNode; pos: number }[] {
  const { state } = props;
  if (state.selection instanceof CellSelection) {
    const cells: { node: PMNode; pos: number }[] = [];
    state.selection.forEachCell((node, pos) => cells.push({ node, pos }));
    return cells;
  }
  if (!isInTable(state)) return [];
  const $cell = selectionCell(state);
  return $cell.nodeAfter ? [{ node: $cell.nodeAfter, pos: $cell.pos }] : [];
}

/** Empties the selected cells (or the cell holding the cursor), keeping their alignment, background and spans. */
export function clearCellContent({ state, tr, dispatch }: CommandProps): boolean {
  const cells = cellsToClear({ state });
  if (!cells.length) return false;
  if (dispatch) {
    // From the last cell backwards, so the positions of the cells still to clear do not move.
    for (const { node, pos } of [...cells].sort((a, b) => b.pos - a.pos)) {
      const empty = node.type.createAndFill(node.attrs);
      if (empty) tr.replaceWith(pos + 1, pos + node.nodeSize - 1, empty.content);
    }
  }
  return true;
}

const action = (label: string, apply: Apply, extra: Partial<TableMenuAction> = {}): TableMenuAction => ({ kind: 'action', label, apply, ...extra });

/** The table menu in display order. */
export const TABLE_MENU: readonly TableMenuEntry[] = [
  {
    kind: 'submenu',
    label: 'Row',
    items: [
      action('Add Row Above', (c) => c.addRowBefore()),
      action('Add Row Below', (c) => c.addRowAfter()),
      action('Delete Row', (c) => c.deleteRow(), { danger: true }),
    ],
  },
  {
    kind: 'submenu',
    label: 'Column',
    items: [
      action('Add Column Left', (c) => c.addColumnBefore()),
      action('Add Column Right', (c) => c.addColumnAfter()),
      action('Delete Column', (c) => c.deleteColumn(), { danger: true }),
    ],
  },
  {
    kind: 'submenu',
    label: 'Cell',
    items: [
      action('Merge Cells', (c) => c.mergeCells()),
      action('Split Cell', (c) => c.splitCell()),
      {
        kind: 'submenu',
        label: 'Alignment',
        items: (['Left', 'Center', 'Right'] as const).map((side) => action(`Align ${side}`, (c) => c.setCellAttribute('textAlign', side.toLowerCase()))),
      },
      {
        kind: 'submenu',
        label: 'Background',
        items: CELL_BACKGROUNDS.map(({ label, value }) => action(label, (c) => c.setCellAttribute('background', value), { swatch: value })),
      },
      action('Toggle Header Cell', (c) => c.toggleHeaderCell()),
      action('Clear Cell Content', (c) => c.command(clearCellContent)),
    ],
  },
  action('Toggle Header Row', (c) => c.toggleHeaderRow()),
  action('Toggle Header Column', (c) => c.toggleHeaderColumn()),
  action('Delete Table', (c) => c.deleteTable(), { danger: true }),
];

/** Whether an action would do something at the current selection. */
export function canRun(editor: Editor, entry: TableMenuAction): boolean {
  return editor.isEditable && entry.apply(editor.can().chain()).run();
}

/** Runs an action on the selected cells; nothing happens while the editor is read-only. */
export function runTableAction(editor: Editor, entry: TableMenuAction): boolean {
  if (editor.isDestroyed || !editor.isEditable) return false;
  return entry.apply(editor.chain().focus()).run();
}
