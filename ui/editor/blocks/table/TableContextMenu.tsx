import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { Editor } from '@tiptap/core';
import { TableMenu } from './TableMenu';
import { SUBMENU_WIDTH } from './tableMenuModel';
import { tableMenuTarget } from './tableMenuTarget';

/** Gap between the right-clicked cell and the menu. */
const CELL_GAP = 8;

function mountedElement(editor: Editor): HTMLElement | null {
  try {
    return editor.view.dom;
  } catch {
    // Not mounted yet: the view is a placeholder without an element.
    return null;
  }
}

/**
 * Opens the table menu on a right click inside a table cell of an editable editor, beside the cell.
 * Anything else (outside tables, read-only editors, cells where nothing can be added) keeps the
 * default context menu, so a general editor context menu can take those clicks over later.
 */
export function TableContextMenu({ editor }: { editor: Editor | null }) {
  const [position, setPosition] = useState<{ x: number; y: number } | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const onContextMenu = (event: MouseEvent) => {
      const cell = tableMenuTarget(editor, event.target);
      if (!cell) return;
      event.preventDefault();
      const rect = cell.getBoundingClientRect();
      // Keep the menu inside the window when the cell touches its right edge.
      const x = Math.max(0, Math.min(rect.right + CELL_GAP, window.innerWidth - SUBMENU_WIDTH - CELL_GAP));
      setPosition({ x, y: rect.top });
    };
    // The editor may get its element after this component mounts; listen from then on.
    let attached: HTMLElement | null = null;
    const attach = () => {
      detach();
      if (editor.isDestroyed) return;
      attached = mountedElement(editor);
      attached?.addEventListener('contextmenu', onContextMenu);
    };
    const detach = () => {
      attached?.removeEventListener('contextmenu', onContextMenu);
      attached = null;
      setPosition(null);
    };
    attach();
    editor.on('mount', attach);
    editor.on('unmount', detach);
    editor.on('destroy', detach);
    return () => {
      editor.off('mount', attach);
      editor.off('unmount', detach);
      editor.off('destroy', detach);
      detach();
    };
  }, [editor]);

  useEffect(() => {
    if (!position) return;
    const onPointerDown = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) setPosition(null);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setPosition(null);
      if (!editor?.isDestroyed) editor?.view.focus();
    };
    const onBlur = () => setPosition(null);
    document.addEventListener('mousedown', onPointerDown, true);
    document.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('blur', onBlur);
    window.addEventListener('resize', onBlur);
    return () => {
      document.removeEventListener('mousedown', onPointerDown, true);
      document.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('resize', onBlur);
    };
  }, [position, editor]);

  if (!editor || !position) return null;
  return createPortal(
    <div ref={menuRef}>
      <TableMenu editor={editor} x={position.x} y={position.y} onClose={() => setPosition(null)} />
    </div>,
    document.body,
  );
}
