import { Fragment, useEffect, useReducer, useState } from 'react';
import { createPortal } from 'react-dom';
import type { Editor } from '@tiptap/core';
import { MARK_GROUPS, showsFloatingToolbar, type ToolbarMark } from './floatingToolbar';
import './floatingToolbar.css';

export interface FloatingToolbarProps {
  editor: Editor;
  apple: boolean;
  /** Opens the AI dialog; without one the button is not shown. */
  onAi?: () => void;
  /** Opens the link dialog on the selection. */
  onLink: () => void;
}

function toggle(editor: Editor, mark: ToolbarMark): void {
  const chain = editor.chain().focus();
  const commands: Record<ToolbarMark, () => typeof chain> = {
    bold: () => chain.toggleBold(),
    italic: () => chain.toggleItalic(),
    underline: () => chain.toggleUnderline(),
    strike: () => chain.toggleStrike(),
    code: () => chain.toggleCode(),
    highlight: () => chain.toggleHighlight(),
    superscript: () => chain.toggleSuperscript(),
    subscript: () => chain.toggleSubscript(),
  };
  commands[mark]().run();
}

/** Follows selection changes this long after they stop, so dragging a selection does not redraw it at each step. */
export const TOOLBAR_UPDATE_DELAY_MS = 100;

/** Where the toolbar goes: above the selection's start, in page coordinates. */
function placeOf(editor: Editor): { left: number; top: number } | null {
  if (editor.isDestroyed || !showsFloatingToolbar(editor.state, editor.isEditable)) return null;
  try {
    const start = editor.view.coordsAtPos(editor.state.selection.from);
    return { left: start.left + window.scrollX, top: start.top + window.scrollY };
  } catch {
    // Positions of a view not laid out (hidden pane) cannot be measured.
    return { left: 0, top: 0 };
  }
}

/** Formatting buttons floating at a text selection. */
export function FloatingToolbar({ editor, apple, onAi, onLink }: FloatingToolbarProps) {
  // Active marks change with every transaction; the place follows the selection after a pause.
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const follow = () => {
      redraw();
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => setPlace(placeOf(editor)), TOOLBAR_UPDATE_DELAY_MS);
    };
    const hide = () => {
      // A click on the toolbar keeps the focus in the editor; leaving the editor for elsewhere hides it.
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => setPlace(editor.view.hasFocus() ? placeOf(editor) : null), TOOLBAR_UPDATE_DELAY_MS);
    };
    editor.on('transaction', follow);
    editor.on('blur', hide);
    return () => {
      if (timer) clearTimeout(timer);
      editor.off('transaction', follow);
      editor.off('blur', hide);
    };
  }, [editor]);
  if (!place) return null;

  const button = (label: string, onClick: () => void, active?: boolean, extra = '') => (
    <button
      key={label}
      type="button"
      className={`floating-toolbar-button${active ? ' is-active' : ''}${extra}`}
      title={label}
      aria-label={label}
      aria-pressed={active}
      // The selection stays in the editor.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
    >
      {label.split(' (')[0]}
    </button>
  );

  return createPortal(
    <div className="floating-toolbar" role="toolbar" aria-label="Formatting" style={{ left: place.left, top: place.top }}>
      {onAi && (
        <>
          {button('AI Assistant', onAi)}
          <span className="floating-toolbar-divider" aria-hidden />
        </>
      )}
      {MARK_GROUPS.map((group, index) => (
        <Fragment key={index}>
          {group.map(({ mark, label }) => button(label(apple), () => toggle(editor, mark), editor.isActive(mark)))}
          <span className="floating-toolbar-divider" aria-hidden />
        </Fragment>
      ))}
      {button('Add Link', onLink)}
    </div>,
    document.body,
  );
}

export default FloatingToolbar;
