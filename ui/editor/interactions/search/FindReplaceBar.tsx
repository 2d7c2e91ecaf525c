import { useEffect, useReducer, useRef, type KeyboardEvent } from 'react';
import type { Editor } from '@tiptap/core';
import { ArrowDown, ArrowUp, CaseSensitive, Replace, X } from 'lucide-react';
import { searchStateOf } from './searchAndReplace';
import './findReplaceBar.css';

export const FIND_PLACEHOLDER = 'Find...';
export const REPLACE_PLACEHOLDER = 'Replace...';
export const NO_RESULTS = 'No results';

export interface FindReplaceBarProps {
  editor: Editor;
  showReplace: boolean;
  onToggleReplace(): void;
  onClose(): void;
}

/** The position shown in the bar: "n/total", "No results" for a term that finds nothing, nothing without a term. */
export function searchPosition(term: string, index: number, total: number): string {
  if (!term) return '';
  return total === 0 ? NO_RESULTS : `${index + 1}/${total}`;
}

/** The find (and replace) bar over the visual editor; its state lives in the editor's search plugin. */
export function FindReplaceBar({ editor, showReplace, onToggleReplace, onClose }: FindReplaceBarProps) {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const findInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    editor.on('transaction', rerender);
    return () => {
      editor.off('transaction', rerender);
    };
  }, [editor]);

  useEffect(() => {
    findInput.current?.focus();
    findInput.current?.select();
  }, []);

  const state = searchStateOf(editor);
  const editable = editor.isEditable;
  const close = () => {
    editor.commands.clearSearch();
    onClose();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) editor.commands.goToPrevResult();
      else editor.commands.goToNextResult();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      close();
    }
  };
  const button = (label: string, onClick: () => void, icon: React.ReactNode, extra: { pressed?: boolean; disabled?: boolean } = {}) => (
    <button
      type="button"
      className="visual-find-bar-button"
      aria-label={label}
      title={label}
      aria-pressed={extra.pressed}
      disabled={extra.disabled}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
    >
      {icon}
    </button>
  );

  return (
    <div className="visual-find-bar" role="search">
      <div className="visual-find-bar-row">
        <input
          ref={findInput}
          className="visual-find-bar-input"
          placeholder={FIND_PLACEHOLDER}
          aria-label={FIND_PLACEHOLDER}
          value={state.term}
          onChange={(event) => editor.commands.setSearchTerm(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <span className="visual-find-bar-position" aria-live="polite">
          {searchPosition(state.term, state.index, state.results.length)}
        </span>
        {button('Case sensitive', () => editor.commands.setCaseSensitive(!state.caseSensitive), <CaseSensitive aria-hidden />, { pressed: state.caseSensitive })}
        {button('Previous (Shift+Enter)', () => editor.commands.goToPrevResult(), <ArrowUp aria-hidden />, { disabled: state.results.length === 0 })}
        {button('Next (Enter)', () => editor.commands.goToNextResult(), <ArrowDown aria-hidden />, { disabled: state.results.length === 0 })}
        {button('Toggle Replace', onToggleReplace, <Replace aria-hidden />, { pressed: showReplace })}
        {button('Close (Esc)', close, <X aria-hidden />)}
      </div>
      {showReplace && (
        <div className="visual-find-bar-row">
          <input
            className="visual-find-bar-input"
            placeholder={REPLACE_PLACEHOLDER}
            aria-label={REPLACE_PLACEHOLDER}
            value={state.replacement}
            readOnly={!editable}
            onChange={(event) => editor.commands.setReplaceTerm(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Escape') {
                event.preventDefault();
                close();
              }
            }}
          />
          <button type="button" className="visual-find-bar-text-button" disabled={!editable || state.results.length === 0} onClick={() => editor.commands.replaceNext()}>
            Replace
          </button>
          <button type="button" className="visual-find-bar-text-button" disabled={!editable || state.results.length === 0} onClick={() => editor.commands.replaceAll()}>
            Replace All
          </button>
        </div>
      )}
    </div>
  );
}
