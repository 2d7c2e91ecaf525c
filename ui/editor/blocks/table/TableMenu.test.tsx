// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { setupTestEditors } from '../../testing/editorFixture';
import { TableMenu } from './TableMenu';
import { CELL_BACKGROUNDS, SUBMENU_CLOSE_DELAY_MS, submenuOpensLeft } from './tableMenuModel';

const makeEditor = setupTestEditors();
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const TABLE = '<table><tbody><tr><th><p>H1</p></th><th><p>H2</p></th><th><p>H3</p></th></tr><tr><td><p>A1</p></td><td><p>B1</p></td><td><p>C1</p></td></tr></tbody></table>';

function tableEditor(): Editor {
  const editor = makeEditor();
  editor.commands.setContent(TABLE);
  return editor;
}

/** Positions of the cells in document order. */
function cellPositions(editor: Editor): number[] {
  const out: number[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === 'tableCell' || node.type.name === 'tableHeader') out.push(pos);
    return true;
  });
  return out;
}

function putCursorIn(editor: Editor, cellText: string) {
  let target = -1;
  editor.state.doc.descendants((node, pos) => {
    if ((node.type.name === 'tableCell' || node.type.name === 'tableHeader') && node.textContent === cellText) target = pos;
    return target < 0;
  });
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.near(editor.state.doc.resolve(target + 1))));
}

/** The table as rows of cell texts. */
function grid(editor: Editor): string[][] {
  const rows: string[][] = [];
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'tableRow') rows.push(Array.from({ length: node.childCount }, (_, i) => node.child(i).textContent));
    return node.type.name !== 'tableRow';
  });
  return rows;
}

function openMenu(editor: Editor, onClose = vi.fn()) {
  render(<TableMenu editor={editor} x={10} y={10} onClose={onClose} />);
  return onClose;
}

const labelsOf = (menu: HTMLElement) => Array.from(menu.querySelectorAll(':scope > button, :scope > .table-menu-group > button')).map((b) => b.querySelector('.table-menu-label')!.textContent);

function hover(label: string): HTMLElement {
  fireEvent.mouseEnter(screen.getByRole('menuitem', { name: new RegExp(`^${label}`) }).parentElement!);
  return screen.getByRole('menu', { name: label });
}

function choose(path: string[]) {
  for (const label of path.slice(0, -1)) hover(label);
  fireEvent.click(screen.getByRole('menuitem', { name: path[path.length - 1] }));
}

describe('table menu', () => {
  it('lists its items and submenus in order', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    openMenu(editor);
    expect(labelsOf(screen.getByRole('menu', { name: 'Table' }))).toEqual(['Row', 'Column', 'Cell', 'Toggle Header Row', 'Toggle Header Column', 'Delete Table']);
    expect(labelsOf(hover('Row'))).toEqual(['Add Row Above', 'Add Row Below', 'Delete Row']);
    expect(labelsOf(hover('Column'))).toEqual(['Add Column Left', 'Add Column Right', 'Delete Column']);
    expect(labelsOf(hover('Cell'))).toEqual(['Merge Cells', 'Split Cell', 'Alignment', 'Background', 'Toggle Header Cell', 'Clear Cell Content']);
    expect(labelsOf(hover('Alignment'))).toEqual(['Align Left', 'Align Center', 'Align Right']);
    expect(labelsOf(hover('Background'))).toEqual(['None', 'Gray', 'Red', 'Yellow', 'Green', 'Blue', 'Purple']);
  });

  it('opens one submenu at a time, 220 px wide, and closes it 150 ms after the pointer leaves', () => {
    vi.useFakeTimers();
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    openMenu(editor);
    const row = hover('Row');
    expect(row.style.width).toBe('220px');
    hover('Column');
    expect(screen.queryByRole('menu', { name: 'Row' })).toBeNull();
    fireEvent.mouseLeave(screen.getByRole('menuitem', { name: /^Column/ }).parentElement!);
    act(() => vi.advanceTimersByTime(SUBMENU_CLOSE_DELAY_MS - 1));
    expect(screen.queryByRole('menu', { name: 'Column' })).not.toBeNull();
    // Coming back in time keeps it open.
    fireEvent.mouseEnter(screen.getByRole('menuitem', { name: /^Column/ }).parentElement!);
    act(() => vi.advanceTimersByTime(SUBMENU_CLOSE_DELAY_MS * 2));
    expect(screen.queryByRole('menu', { name: 'Column' })).not.toBeNull();
    fireEvent.mouseLeave(screen.getByRole('menuitem', { name: /^Column/ }).parentElement!);
    act(() => vi.advanceTimersByTime(SUBMENU_CLOSE_DELAY_MS));
    expect(screen.queryByRole('menu', { name: 'Column' })).toBeNull();
  });

  it.each([
    ['Add Row Above', [['H1', 'H2', 'H3'], ['', '', ''], ['A1', 'B1', 'C1']]],
    ['Add Row Below', [['H1', 'H2', 'H3'], ['A1', 'B1', 'C1'], ['', '', '']]],
    ['Delete Row', [['H1', 'H2', 'H3']]],
  ])('Row › %s acts at the cursor', (label, expected) => {
    const editor = tableEditor();
    putCursorIn(editor, 'B1');
    const onClose = openMenu(editor);
    choose(['Row', label]);
    expect(grid(editor)).toEqual(expected);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['Add Column Left', [['H1', '', 'H2', 'H3'], ['A1', '', 'B1', 'C1']]],
    ['Add Column Right', [['H1', 'H2', '', 'H3'], ['A1', 'B1', '', 'C1']]],
    ['Delete Column', [['H1', 'H3'], ['A1', 'C1']]],
  ])('Column › %s acts at the cursor', (label, expected) => {
    const editor = tableEditor();
    putCursorIn(editor, 'B1');
    openMenu(editor);
    choose(['Column', label]);
    expect(grid(editor)).toEqual(expected);
  });

  it('merges the selected cells and splits them again', () => {
    const editor = tableEditor();
    const cells = cellPositions(editor);
    editor.commands.setCellSelection({ anchorCell: cells[3], headCell: cells[4] });
    openMenu(editor);
    choose(['Cell', 'Merge Cells']);
    expect(grid(editor)[1]).toEqual(['A1B1', 'C1']);
    expect(editor.getHTML()).toContain('colspan="2"');
    cleanup();
    putCursorIn(editor, 'A1B1');
    openMenu(editor);
    choose(['Cell', 'Split Cell']);
    expect(grid(editor)[1]).toEqual(['A1B1', '', 'C1']);
  });

  it('greys out Merge Cells without a multi-cell selection', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    openMenu(editor);
    hover('Cell');
    expect((screen.getByRole('menuitem', { name: 'Merge Cells' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each(['Left', 'Center', 'Right'])('Cell › Alignment › Align %s writes data-align on every selected cell', (side) => {
    const editor = tableEditor();
    const cells = cellPositions(editor);
    editor.commands.setCellSelection({ anchorCell: cells[3], headCell: cells[4] });
    openMenu(editor);
    choose(['Cell', 'Alignment', `Align ${side}`]);
    const html = editor.getHTML();
    const value = side.toLowerCase();
    expect(html.match(new RegExp(`<td[^>]*data-align="${value}"[^>]*style="text-align: ${value};?"`, 'g'))?.length).toBe(2);
    expect(html).not.toMatch(/<th[^>]*data-align/);
  });

  it.each(CELL_BACKGROUNDS.filter((b) => b.value).map((b) => [b.label, b.value!]))('Cell › Background › %s writes %s', (label, value) => {
    const editor = tableEditor();
    putCursorIn(editor, 'C1');
    const onClose = openMenu(editor);
    choose(['Cell', 'Background', label]);
    expect(editor.getHTML()).toContain(`data-background="${value}"`);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('Background › None removes a background', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'C1');
    editor.commands.setCellAttribute('background', 'rgba(239,68,68,0.15)');
    openMenu(editor);
    choose(['Cell', 'Background', 'None']);
    expect(editor.getHTML()).not.toContain('data-background');
  });

  it('clears the content of the selected cells and keeps their attributes', () => {
    const editor = tableEditor();
    const cells = cellPositions(editor);
    editor.commands.setCellSelection({ anchorCell: cells[4], headCell: cells[5] });
    editor.commands.setCellAttribute('textAlign', 'right');
    openMenu(editor);
    choose(['Cell', 'Clear Cell Content']);
    expect(grid(editor)).toEqual([['H1', 'H2', 'H3'], ['A1', '', '']]);
    expect(editor.getHTML().match(/data-align="right"/g)?.length).toBe(2);
  });

  it('toggles the header row and column, and the header cell', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    openMenu(editor);
    choose(['Toggle Header Row']);
    expect(editor.getHTML()).not.toContain('<th');
    cleanup();
    putCursorIn(editor, 'A1');
    openMenu(editor);
    choose(['Toggle Header Column']);
    expect(editor.getHTML().match(/<th/g)?.length).toBe(2);
    cleanup();
    putCursorIn(editor, 'C1');
    openMenu(editor);
    choose(['Cell', 'Toggle Header Cell']);
    expect(editor.getHTML().match(/<th/g)?.length).toBe(3);
  });

  it('deletes the table', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    openMenu(editor);
    choose(['Delete Table']);
    expect(editor.getHTML()).not.toContain('<table');
  });

  it('can be walked with the arrow keys', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    const onClose = openMenu(editor);
    const menu = screen.getByRole('menu', { name: 'Table' });
    expect(document.activeElement).toBe(menu);
    const focused = () => (document.activeElement as HTMLElement).querySelector('.table-menu-label')?.textContent;
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(focused()).toBe('Row');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
    expect(focused()).toBe('Delete Table');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
    expect(focused()).toBe('Add Row Above');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(focused()).toBe('Add Row Below');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowLeft' });
    expect(focused()).toBe('Row');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    (document.activeElement as HTMLButtonElement).click();
    expect(grid(editor)).toEqual([['H1', 'H2', 'H3'], ['A1', 'B1', 'C1'], ['', '', '']]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('does nothing in a read-only editor', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    editor.setEditable(false);
    openMenu(editor);
    const remove = screen.getByRole('menuitem', { name: 'Delete Table' }) as HTMLButtonElement;
    expect(remove.disabled).toBe(true);
    expect(editor.getHTML()).toContain('<table');
  });
});

describe('submenu side', () => {
  it.each([
    [500, 1000, false], // 500 px remain
    [772, 1000, false], // exactly 228 px remain
    [773, 1000, true], // 227 px remain
    [1000, 1000, true],
  ])('parent ending at %d in a %d px window opens left: %s', (right, width, left) => {
    expect(submenuOpensLeft(right, width)).toBe(left);
  });

  it('the menu places a submenu on the left near the right edge of the window', () => {
    const editor = tableEditor();
    putCursorIn(editor, 'A1');
    openMenu(editor);
    const group = screen.getByRole('menuitem', { name: /^Row/ }).parentElement!;
    group.getBoundingClientRect = () => ({ left: window.innerWidth - 230, right: window.innerWidth - 10, top: 0, bottom: 30, width: 220, height: 30, x: 0, y: 0, toJSON: () => ({}) });
    const sub = hover('Row');
    expect(sub.dataset.side).toBe('left');
    expect(sub.style.right).toBe('100%');
  });
});
