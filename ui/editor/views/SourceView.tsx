import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type RefObject } from 'react';
import { grammarsLoaded, loadGrammars, lowlight } from '../blocks/code/highlighter';
import { highlightWindow, lineAt, renderSourceLayer, type HighlightWindow, type LineNumberStyle } from './sourceHighlight';
import { sourceTheme, themeVariables } from './sourceThemes';
import type { SourceSync } from './sourceSync';

export const HIGHLIGHT_DELAY_MS = 150;
/** Lines highlighted on each side of the line in view; the rest of a long source stays plain. */
const WINDOW_MARGIN = 300;
const GUTTER_WIDTH = 48;

export interface SourceViewProps {
  sync: SourceSync;
  /** Bumped whenever the source was set from outside (regenerated, replaced). */
  version: number;
  placeholder: string;
  readOnly: boolean;
  spellCheck: boolean;
  themeId: string;
  showLineNumbers: boolean;
  numberStyle: LineNumberStyle;
  textareaRef: RefObject<HTMLTextAreaElement>;
  /** A note shown above the source (say, a piece kept as plain text). */
  notice?: string | null;
  onInput?: () => void;
  onScroll?: () => void;
}

/** The Markdown source: a text area over a highlighted copy of its text. */
export function SourceView(props: SourceViewProps) {
  const { sync, version, textareaRef, showLineNumbers, numberStyle } = props;
  const before = useRef<HTMLDivElement>(null);
  const lines = useRef<HTMLDivElement>(null);
  const after = useRef<HTMLDivElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const painted = useRef<HighlightWindow | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [ready, setReady] = useState(grammarsLoaded());

  useEffect(() => {
    if (ready) return;
    let live = true;
    loadGrammars().then(
      () => live && setReady(true),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [ready]);

  const followScroll = useCallback(() => {
    const ta = textareaRef.current;
    if (ta && layer.current) layer.current.scrollTop = ta.scrollTop;
  }, [textareaRef]);

  const paint = useCallback(() => {
    timer.current = null;
    const ta = textareaRef.current;
    if (!ta || !layer.current || !before.current || !lines.current || !after.current) return;
    const text = ta.value;
    const all = text.split('\n');
    const lineHeight = ta.scrollHeight / Math.max(1, all.length);
    const centre = Math.floor((ta.scrollTop + ta.clientHeight / 2) / Math.max(1, lineHeight));
    const window = highlightWindow(all, centre, WINDOW_MARGIN);
    const gutter = showLineNumbers ? { caretLine: lineAt(text, ta.selectionStart), style: numberStyle } : null;
    const rendered = renderSourceLayer(text, window, ready ? lowlight : null, gutter);
    before.current.textContent = rendered.before;
    lines.current.innerHTML = rendered.html;
    after.current.textContent = rendered.after;
    // The text area's scroll bar narrows its text; the layer must wrap at the same width.
    layer.current.style.paddingRight = `${16 + ta.offsetWidth - ta.clientWidth}px`;
    painted.current = window;
    followScroll();
  }, [textareaRef, showLineNumbers, numberStyle, ready, followScroll]);

  const schedule = useCallback(
    (delay: number) => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(paint, delay);
    },
    [paint],
  );

  useLayoutEffect(() => {
    const ta = textareaRef.current;
    if (ta && ta.value !== sync.source) {
      const { selectionStart, selectionEnd } = ta;
      ta.value = sync.source;
      const length = sync.source.length;
      ta.setSelectionRange(Math.min(selectionStart, length), Math.min(selectionEnd, length));
    }
    paint();
  }, [version, sync, textareaRef, paint]);

  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  // Layout changes (a moved divider, a resized window) rewrap the text: repaint a little later.
  useEffect(() => {
    const ta = textareaRef.current;
    if (!ta || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      requestAnimationFrame(followScroll);
      schedule(80);
    });
    observer.observe(ta);
    return () => observer.disconnect();
  }, [textareaRef, followScroll, schedule]);

  const onScroll = () => {
    requestAnimationFrame(followScroll);
    const ta = textareaRef.current;
    const window = painted.current;
    if (ta && window) {
      const lineCount = ta.value.split('\n', window.endLine + WINDOW_MARGIN + 2).length;
      const lineHeight = ta.scrollHeight / Math.max(1, ta.value.length ? lineCount : 1);
      const top = Math.floor(ta.scrollTop / Math.max(1, lineHeight));
      // Repaint before the user scrolls past the highlighted lines.
      if (top < window.startLine + WINDOW_MARGIN / 3 && window.startLine > 0) schedule(50);
      else if (top > window.endLine - WINDOW_MARGIN / 2) schedule(50);
    }
    props.onScroll?.();
  };

  const theme = sourceTheme(props.themeId);
  const style = {
    ...themeVariables(theme),
    '--md-gutter': showLineNumbers ? `${GUTTER_WIDTH}px` : '0px',
  } as CSSProperties;

  return (
    <div className="md-source" style={style} data-theme={theme.id}>
      {props.notice && (
        <div className="md-source-notice" role="status">
          {props.notice}
        </div>
      )}
      <div className="md-source-area">
        <div ref={layer} className="md-source-layer" aria-hidden="true">
          <div ref={before} className="md-plain" />
          <div ref={lines} />
          <div ref={after} className="md-plain" />
        </div>
        <textarea
          ref={textareaRef}
          className="md-source-input"
          aria-label="Markdown source"
          placeholder={props.placeholder}
          defaultValue={sync.source}
          readOnly={props.readOnly}
          spellCheck={props.spellCheck}
          onInput={(event) => {
            sync.input(event.currentTarget.value);
            schedule(HIGHLIGHT_DELAY_MS);
            props.onInput?.();
          }}
          onScroll={onScroll}
          onSelect={() => {
            if (showLineNumbers) schedule(numberStyle === 'relative' ? 0 : 30);
          }}
        />
      </div>
    </div>
  );
}
