// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { setupTestEditors } from '../../testing/editorFixture';
import { TableContextMenu } from './TableContextMenu';

const makeEditor = setupTestEditors({ attached: true });
afterEach(() => {
  cleanup();
  document.body.replaceChildren();
});

function mountedEditor(editable = true): Editor {
  const editor = makeEditor({ editable });
  editor.commands.setContent('<p>Intro</p><table><tbody><tr><td><p>A1</p></td><td><p>B1</p></td></tr><tr><td><p>A2</p></td><td><p>B2</p></td></tr></tbody></table>');
  return editor;
}

function rightClick(target: Element): MouseEvent {
  const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 });
  act(() => {
    target.dispatchEvent(event);
  });
  return event;
}

const cellNamed = (editor: Editor, text: string) => Array.from(editor.view.dom.querySelectorAll('td')).find((td) => td.textContent === text)!;
const rowsText = (editor: Editor) => Array.from(editor.view.dom.querySelectorAll('tr')).map((tr) => tr.textContent);

describe('table context menu', () => {
  it('opens beside the right-clicked cell and acts on that cell', () => {
    const editor = mountedEditor();
    render(<TableContextMenu editor={editor} />);
    const cell = cellNamed(editor, 'A1');
    cell.getBoundingClientRect = () => ({ left: 100, right: 200, top: 40, bottom: 60, width: 100, height: 20, x: 100, y: 40, toJSON: () => ({}) });
    const event = rightClick(cell.querySelector('p')!);
    expect(event.defaultPrevented).toBe(true);
    const menu = screen.getByRole('menu', { name: 'Table' });
    expect(menu.style.left).toBe('208px');
    expect(menu.style.top).toBe('40px');
    fireEvent.mouseEnter(screen.getByRole('menuitem', { name: /^Row/ }).parentElement!);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Add Row Below' }));
    expect(rowsText(editor)).toEqual(['A1B1', '', 'A2B2']);
    expect(screen.queryByRole('menu', { name: 'Table' })).toBeNull();
  });

  it('leaves clicks outside tables and in read-only editors alone', () => {
    const editor = mountedEditor();
    render(<TableContextMenu editor={editor} />);
    expect(rightClick(editor.view.dom.querySelector('p')!).defaultPrevented).toBe(false);
    expect(screen.queryByRole('menu')).toBeNull();
    editor.setEditable(false);
    expect(rightClick(cellNamed(editor, 'B2')).defaultPrevented).toBe(false);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes on Escape and on a click elsewhere', () => {
    const editor = mountedEditor();
    render(<TableContextMenu editor={editor} />);
    rightClick(cellNamed(editor, 'B2'));
    expect(screen.getByRole('menu', { name: 'Table' })).toBeTruthy();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    rightClick(cellNamed(editor, 'B2'));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('stops listening when unmounted', () => {
    const editor = mountedEditor();
    const { unmount } = render(<TableContextMenu editor={editor} />);
    unmount();
    expect(rightClick(cellNamed(editor, 'A1')).defaultPrevented).toBe(false);
  });
});
