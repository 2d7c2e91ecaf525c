import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { Editor } from '@tiptap/core';
import { runBasic, runFormat, runInsert, runLink, type BasicAction, type ContextMenuDialogs, type FormatAction, type InsertAction, type LinkAction } from './contextActions';
import './contextMenu.css';

interface Opened {
  x: number;
  y: number;
  link: { href: string; pos: number } | null;
}

type Entry = { group: 'format'; action: FormatAction; label: string } | { group: 'insert'; action: InsertAction; label: string } | { group: 'basic'; action: BasicAction; label: string } | { group: 'link'; action: LinkAction; label: string };

const FORMAT: Entry[] = (
  [
    ['bold', 'Bold'],
    ['italic', 'Italic'],
    ['underline', 'Underline'],
    ['strikethrough', 'Strikethrough'],
    ['highlight', 'Highlight'],
    ['code', 'Code'],
    ['superscript', 'Superscript'],
    ['subscript', 'Subscript'],
    ['link', 'Link'],
    ['heading1', 'Heading 1'],
    ['heading2', 'Heading 2'],
    ['heading3', 'Heading 3'],
    ['bulletList', 'Bullet List'],
    ['orderedList', 'Numbered List'],
    ['blockquote', 'Quote'],
  ] as const
).map(([action, label]) => ({ group: 'format', action, label }));

const INSERT: Entry[] = (
  [
    ['table', 'Table'],
    ['diagram', 'Diagram'],
    ['chart', 'Chart'],
    ['mindmap', 'Mindmap'],
    ['image', 'Image'],
    ['link', 'Link'],
    ['codeblock', 'Code Block'],
    ['horizontalrule', 'Divider'],
  ] as const
).map(([action, label]) => ({ group: 'insert', action, label }));

const BASIC: Entry[] = (
  [
    ['copy', 'Copy'],
    ['cut', 'Cut'],
    ['paste', 'Paste'],
    ['delete', 'Delete'],
  ] as const
).map(([action, label]) => ({ group: 'basic', action, label }));

const LINK: Entry[] = (
  [
    ['open', 'Open Link'],
    ['copy', 'Copy Link'],
    ['edit', 'Edit Link'],
    ['unlink', 'Remove Link'],
  ] as const
).map(([action, label]) => ({ group: 'link', action, label }));

/** Rows offered: a read-only editor keeps copying and following links. */
export function contextEntries(editable: boolean, hasLink: boolean, hasSelection: boolean, dialogs: ContextMenuDialogs): Entry[][] {
  const groups: Entry[][] = [];
  if (hasLink) groups.push(editable ? LINK : LINK.filter((e) => e.action === 'open' || e.action === 'copy'));
  if (editable) {
    groups.push(FORMAT);
    groups.push(INSERT.filter((e) => e.action !== 'mindmap' || dialogs.openMindmapDialog));
  }
  groups.push(BASIC.filter((e) => (editable || e.action === 'copy') && (hasSelection || e.action === 'paste')));
  return groups.filter((group) => group.length > 0);
}

/**
 * The editor's own context menu at the pointer. Right clicks in table cells
 * that the table menu takes (it marks them handled) never reach it.
 */
export function EditorContextMenu({ editor, dialogs }: { editor: Editor; dialogs: ContextMenuDialogs }) {
  const [opened, setOpened] = useState<Opened | null>(null);
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (event.defaultPrevented || editor.isDestroyed) return;
      const target = event.target instanceof Element ? event.target : null;
      if (!target || !editor.view.dom.contains(target)) return;
      event.preventDefault();
      const anchor = target.closest('a[href]');
      let link: Opened['link'] = null;
      if (anchor && editor.view.dom.contains(anchor)) {
        const pos = editor.view.posAtDOM(anchor, 0);
        link = { href: anchor.getAttribute('href') ?? '', pos };
      }
      setOpened({ x: event.clientX, y: event.clientY, link });
    };
    window.addEventListener('contextmenu', onContextMenu);
    return () => window.removeEventListener('contextmenu', onContextMenu);
  }, [editor]);

  useEffect(() => {
    if (!opened) return;
    const close = () => setOpened(null);
    const onPointer = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('mousedown', onPointer, true);
    document.addEventListener('keydown', onKey, true);
    window.addEventListener('blur', close);
    window.addEventListener('resize', close);
    return () => {
      document.removeEventListener('mousedown', onPointer, true);
      document.removeEventListener('keydown', onKey, true);
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', close);
    };
  }, [opened]);

  if (!opened) return null;
  const groups = contextEntries(editor.isEditable, !!opened.link, !editor.state.selection.empty, dialogs);
  const run = (entry: Entry) => {
    setOpened(null);
    if (entry.group === 'format') runFormat(editor, entry.action, dialogs);
    else if (entry.group === 'insert') runInsert(editor, entry.action, dialogs);
    else if (entry.group === 'basic') void runBasic(editor, entry.action);
    else if (opened.link) void runLink(editor, entry.action, opened.link, dialogs);
  };
  return createPortal(
    <div ref={menu} className="editor-context-menu" role="menu" aria-label="Editor" style={{ left: opened.x, top: opened.y }}>
      {groups.map((group, index) => (
        <div key={index} className="editor-context-group" role="group">
          {group.map((entry) => (
            <button key={`${entry.group}-${entry.action}`} type="button" role="menuitem" data-action={`${entry.group}:${entry.action}`} onMouseDown={(event) => event.preventDefault()} onClick={() => run(entry)}>
              {entry.label}
            </button>
          ))}
        </div>
      ))}
    </div>,
    document.body,
  );
}

export default EditorContextMenu;
