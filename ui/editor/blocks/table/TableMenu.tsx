import { useEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { flushSync } from 'react-dom';
import type { Editor } from '@tiptap/core';
import {
  SUBMENU_CLOSE_DELAY_MS,
  SUBMENU_WIDTH,
  TABLE_MENU,
  canRun,
  runTableAction,
  submenuOpensLeft,
  type TableMenuAction,
  type TableMenuEntry,
} from './tableMenuModel';
import './table.css';

export interface TableMenuProps {
  editor: Editor;
  /** Window coordinates of the menu's top-left corner. */
  x: number;
  y: number;
  onClose(): void;
}

/** The enabled items of one menu level, in display order. */
function itemsOf(menu: Element): HTMLButtonElement[] {
  return Array.from(menu.querySelectorAll<HTMLButtonElement>(':scope > button[role="menuitem"], :scope > .table-menu-group > button[role="menuitem"]')).filter((b) => !b.disabled);
}

/** Arrow keys walk the menu: up and down within a level, right into a submenu, left back to its parent item. */
function onMenuKeyDown(event: KeyboardEvent<HTMLDivElement>) {
  const active = document.activeElement;
  const level = active?.closest('[role="menu"]') ?? event.currentTarget;
  const items = itemsOf(level);
  const index = active instanceof HTMLButtonElement ? items.indexOf(active) : -1;
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    const step = event.key === 'ArrowDown' ? 1 : -1;
    items[(index + step + items.length) % items.length]?.focus();
  } else if (event.key === 'ArrowRight' && active instanceof HTMLButtonElement && active.getAttribute('aria-haspopup') === 'menu') {
    event.preventDefault();
    flushSync(() => active.click());
    const submenu = active.parentElement?.querySelector(':scope > [role="menu"]');
    if (submenu) itemsOf(submenu)[0]?.focus();
  } else if (event.key === 'ArrowLeft' && level !== event.currentTarget) {
    event.preventDefault();
    level.parentElement?.querySelector<HTMLButtonElement>(':scope > button[role="menuitem"]')?.focus();
  }
}

/** Row, column, cell and table commands for the selected cells; submenus open on hover. */
export function TableMenu({ editor, x, y, onClose }: TableMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  // Focus comes to the menu so the keyboard can reach it; the editor keeps its selection meanwhile.
  useEffect(() => menu.current?.focus(), []);
  return (
    <div
      ref={menu}
      role="menu"
      aria-label="Table"
      tabIndex={-1}
      className="menu-content table-menu"
      style={{ position: 'fixed', left: x, top: y, width: SUBMENU_WIDTH }}
      onKeyDown={onMenuKeyDown}
    >
      <MenuItems entries={TABLE_MENU} editor={editor} onDone={onClose} />
    </div>
  );
}

interface MenuItemsProps {
  entries: readonly TableMenuEntry[];
  editor: Editor;
  onDone(): void;
}

function MenuItems({ entries, editor, onDone }: MenuItemsProps) {
  const [open, setOpen] = useState<{ label: string; left: boolean } | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(closeTimer.current), []);

  const show = (label: string, group: HTMLElement) => {
    clearTimeout(closeTimer.current);
    setOpen({ label, left: submenuOpensLeft(group.getBoundingClientRect().right, window.innerWidth) });
  };
  const closeSoon = () => {
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpen(null), SUBMENU_CLOSE_DELAY_MS);
  };

  return (
    <>
      {entries.map((entry) => {
        if (entry.kind === 'action') return <ActionItem key={entry.label} entry={entry} editor={editor} onDone={onDone} />;
        const expanded = open?.label === entry.label;
        const side: CSSProperties = open?.left ? { right: '100%' } : { left: '100%' };
        return (
          <div
            key={entry.label}
            className="table-menu-group"
            onMouseEnter={(event) => show(entry.label, event.currentTarget)}
            onMouseLeave={closeSoon}
          >
            <button
              type="button"
              role="menuitem"
              className="menu-item table-menu-item"
              aria-haspopup="menu"
              aria-expanded={expanded}
              onClick={(event) => show(entry.label, event.currentTarget.parentElement as HTMLElement)}
            >
              <span className="table-menu-label">{entry.label}</span>
              <span aria-hidden="true" className="table-menu-chevron">
                ›
              </span>
            </button>
            {expanded && (
              <div
                role="menu"
                aria-label={entry.label}
                className="menu-content table-submenu"
                data-side={open.left ? 'left' : 'right'}
                style={{ position: 'absolute', top: 0, width: SUBMENU_WIDTH, ...side }}
              >
                <MenuItems entries={entry.items} editor={editor} onDone={onDone} />
              </div>
            )}
          </div>
        );
      })}
    </>
  );
}

function ActionItem({ entry, editor, onDone }: { entry: TableMenuAction; editor: Editor; onDone(): void }) {
  const enabled = canRun(editor, entry);
  return (
    <button
      type="button"
      role="menuitem"
      className={entry.danger ? 'menu-item table-menu-item is-danger' : 'menu-item table-menu-item'}
      disabled={!enabled}
      onClick={() => {
        runTableAction(editor, entry);
        onDone();
      }}
    >
      {entry.swatch !== undefined && <span aria-hidden="true" className="table-menu-swatch" style={entry.swatch ? { background: entry.swatch } : undefined} data-none={entry.swatch === null || undefined} />}
      <span className="table-menu-label">{entry.label}</span>
    </button>
  );
}
