import { useEffect, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { countLabels, countText } from './counts';
import './statusCounts.css';

/** At most this late after a change: counting a long document on every key press would slow typing. */
export const COUNT_DELAY_MS = 300;

export interface StatusCountsProps {
  editor: Editor;
  /** The Markdown source while the source or split view shows it, else null. */
  sourceText: () => string | null;
  /** The view on screen; a change recounts from the text it shows. */
  view: string;
}

/**
 * "<n> words" and "<n> chars" under the editor: of the editor's text (blocks
 * joined by a blank line) in the visual view, of the Markdown source where
 * the source is shown. Counted off the keystroke path.
 */
export function StatusCounts({ editor, sourceText, view }: StatusCountsProps) {
  const [counts, setCounts] = useState(() => countText(editor.getText({ blockSeparator: '\n\n' })));
  const source = useRef(sourceText);
  source.current = sourceText;
  const host = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const count = () => {
      timer = null;
      if (editor.isDestroyed) return;
      const text = source.current() ?? editor.getText({ blockSeparator: '\n\n' });
      const next = countText(text);
      setCounts((prev) => (prev.words === next.words && prev.chars === next.chars ? prev : next));
    };
    // The first change schedules one count; further changes before it ride along.
    const schedule = () => {
      timer ??= setTimeout(count, COUNT_DELAY_MS);
    };
    count();
    editor.on('update', schedule);
    // Typing in the source text reaches the editor only later; its own input events count it.
    const root = host.current?.closest('.doc-views') ?? document;
    const onInput = (event: Event) => {
      if (event.target instanceof HTMLTextAreaElement) schedule();
    };
    root.addEventListener('input', onInput);
    return () => {
      if (timer) clearTimeout(timer);
      editor.off('update', schedule);
      root.removeEventListener('input', onInput);
    };
  }, [editor, view]);

  const [words, chars] = countLabels(counts);
  return (
    <div ref={host} className="editor-status-line" data-print-hide="true" aria-live="off">
      <span className="editor-status-words">{words}</span>
      <span className="editor-status-chars">{chars}</span>
    </div>
  );
}
