import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { findInText, initialSearchTerm, type TextMatch } from './textSearch';

export interface SourceFindBarProps {
  textarea: RefObject<HTMLTextAreaElement>;
  readOnly: boolean;
  /** Puts the changed source in place (it reaches the editor like typing does). */
  onReplace(text: string, caret: TextMatch): void;
  onClose(): void;
}

/**
 * Where to scroll the text area so the match sits a third of the way down, or null when it is
 * already comfortably in view (more than 20 px inside both edges). Lines are estimated from
 * the scroll height, as the text area does not say where a character is drawn.
 */
export function scrollTopForMatch(text: string, match: TextMatch, scrollTop: number, scrollHeight: number, clientHeight: number): number | null {
  let lines = 1;
  let lineOfMatch = 0;
  for (let i = 0; i < text.length; i++) {
    if (text.charCodeAt(i) !== 10) continue;
    if (i < match.from) lineOfMatch++;
    lines++;
  }
  const lineHeight = scrollHeight / lines;
  const top = lineOfMatch * lineHeight;
  if (top >= scrollTop + 20 && top + lineHeight <= scrollTop + clientHeight - 20) return null;
  return Math.max(0, top - clientHeight / 3);
}

/** Find and replace on the Markdown source. */
export function SourceFindBar({ textarea, readOnly, onReplace, onClose }: SourceFindBarProps) {
  const [term, setTerm] = useState(() => {
    const ta = textarea.current;
    return ta ? initialSearchTerm(ta.value.slice(ta.selectionStart, ta.selectionEnd)) : '';
  });
  const [replacement, setReplacement] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [showReplace, setShowReplace] = useState(false);
  const [index, setIndex] = useState(0);
  // Typing in the source while the bar is open changes the results.
  const [revision, setRevision] = useState(0);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  useEffect(() => {
    const ta = textarea.current;
    if (!ta) return;
    const bump = () => setRevision((r) => r + 1);
    ta.addEventListener('input', bump);
    return () => ta.removeEventListener('input', bump);
  }, [textarea]);

  const matches = useMemo(
    () => findInText(textarea.current?.value ?? '', term, caseSensitive),
    // The text area's value is read again whenever it changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [term, caseSensitive, revision],
  );
  const current = matches.length === 0 ? -1 : Math.min(index, matches.length - 1);

  const show = useCallback(
    (match: TextMatch | undefined) => {
      const ta = textarea.current;
      if (!ta || !match) return;
      ta.setSelectionRange(match.from, match.to);
      const top = scrollTopForMatch(ta.value, match, ta.scrollTop, ta.scrollHeight, ta.clientHeight);
      if (top !== null) ta.scrollTop = top;
    },
    [textarea],
  );

  useEffect(() => {
    if (current >= 0) show(matches[current]);
  }, [matches, current, show]);

  const go = (by: number) => {
    if (matches.length === 0) return;
    setIndex((current + by + matches.length) % matches.length);
  };

  const replaceOne = () => {
    const ta = textarea.current;
    const match = matches[current];
    if (!ta || !match || readOnly) return;
    const text = ta.value.slice(0, match.from) + replacement + ta.value.slice(match.to);
    onReplace(text, { from: match.from, to: match.from + replacement.length });
    setRevision((r) => r + 1);
    // The next hit takes this one's place; past the end, back to the first.
    const left = findInText(text, term, caseSensitive).length;
    setIndex(current < left ? current : 0);
  };

  const replaceAll = () => {
    const ta = textarea.current;
    if (!ta || matches.length === 0 || readOnly) return;
    let text = ta.value;
    for (let i = matches.length - 1; i >= 0; i--) text = text.slice(0, matches[i].from) + replacement + text.slice(matches[i].to);
    onReplace(text, { from: 0, to: 0 });
    setRevision((r) => r + 1);
    setIndex(0);
  };

  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    } else if (event.key === 'Enter' && event.target === field.current) {
      event.preventDefault();
      go(event.shiftKey ? -1 : 1);
    }
  };

  return (
    <div className="find-bar" role="search" aria-label="Find in Markdown source" onKeyDown={onKey}>
      <input
        ref={field}
        className="find-bar-field"
        placeholder="Find..."
        aria-label="Find..."
        value={term}
        onChange={(e) => {
          setTerm(e.target.value);
          setIndex(0);
        }}
      />
      <span className="find-bar-count" aria-live="polite">
        {term === '' ? '' : matches.length === 0 ? 'No results' : `${current + 1} / ${matches.length}`}
      </span>
      <button
        type="button"
        className="find-bar-button"
        title="Case sensitive"
        aria-label="Case sensitive"
        aria-pressed={caseSensitive}
        onClick={() => {
          setCaseSensitive((c) => !c);
          setIndex(0);
        }}
      >
        Aa
      </button>
      <button type="button" className="find-bar-button" title="Previous (Shift+Enter)" aria-label="Previous (Shift+Enter)" onClick={() => go(-1)}>
        ↑
      </button>
      <button type="button" className="find-bar-button" title="Next (Enter)" aria-label="Next (Enter)" onClick={() => go(1)}>
        ↓
      </button>
      <button type="button" className="find-bar-button" title="Toggle Replace" aria-label="Toggle Replace" aria-expanded={showReplace} onClick={() => setShowReplace((s) => !s)}>
        ⇄
      </button>
      {showReplace && (
        <>
          <input className="find-bar-field" placeholder="Replace..." aria-label="Replace..." value={replacement} readOnly={readOnly} onChange={(e) => setReplacement(e.target.value)} />
          <button type="button" className="find-bar-button" disabled={readOnly || current < 0} onClick={replaceOne}>
            Replace
          </button>
          <button type="button" className="find-bar-button" disabled={readOnly || matches.length === 0} onClick={replaceAll}>
            Replace All
          </button>
        </>
      )}
      <button type="button" className="find-bar-button" title="Close (Esc)" aria-label="Close (Esc)" onClick={onClose}>
        ✕
      </button>
    </div>
  );
}
