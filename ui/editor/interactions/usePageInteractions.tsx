import { Suspense, lazy, useCallback, useState, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import type { DocumentView } from '../views/viewModes';
import { FindReplaceBar } from './search/FindReplaceBar';
import { useWindowShortcuts, type ShortcutHandlers } from './shortcuts/useWindowShortcuts';
import { isApplePlatform } from './shortcuts/windowShortcuts';
import { isDesktopMode } from '../../platform/bridge/client';
import './editorFont.css';

const KeyboardShortcutsPanel = lazy(() => import('./shortcuts/KeyboardShortcutsPanel'));

type FindMode = 'find' | 'replace' | null;

export interface PageInteractionsInputs {
  editor: Editor | null;
  editable: boolean;
  /** The page's view change listener, passed through. */
  onViewChange?: (view: DocumentView) => void;
  /** Dialogs the page opens for window keys; a key without one keeps its browser meaning. */
  handlers?: Omit<ShortcutHandlers, 'find' | 'replace' | 'help'>;
}

/**
 * What the editor page adds around the visual editor: the find-and-replace
 * bar and the window keys. In the Markdown source view the source's own
 * search takes the find keys.
 */
export function usePageInteractions({ editor, editable, onViewChange, handlers }: PageInteractionsInputs): { findBar: ReactNode; panels: ReactNode; onViewChange: (view: DocumentView) => void } {
  const [mode, setMode] = useState<FindMode>(null);
  const [help, setHelp] = useState<boolean | null>(null);
  const [view, setView] = useState<DocumentView | null>(null);
  const visual = view !== 'markdown';

  const close = useCallback(() => {
    editor?.commands.clearSearch();
    setMode(null);
    editor?.commands.focus();
  }, [editor]);

  useWindowShortcuts(editor, editable, {
    ...handlers,
    help: () => setHelp(true),
    ...(visual && editor
      ? {
          find: () => (mode ? close() : setMode('find')),
          replace: () => (mode === 'replace' ? close() : setMode('replace')),
        }
      : {}),
  });

  const changeView = useCallback(
    (next: DocumentView) => {
      setView(next);
      onViewChange?.(next);
    },
    [onViewChange],
  );

  const findBar = editor && mode && visual ? <FindReplaceBar editor={editor} showReplace={mode === 'replace'} onToggleReplace={() => setMode(mode === 'replace' ? 'find' : 'replace')} onClose={close} /> : null;
  // Mounted on first use only: most sessions never open it.
  const panels =
    help === null ? null : (
      <Suspense fallback={null}>
        <KeyboardShortcutsPanel open={help} onOpenChange={setHelp} apple={isApplePlatform()} desktop={isDesktopMode()} />
      </Suspense>
    );
  return { findBar, panels, onViewChange: changeView };
}
