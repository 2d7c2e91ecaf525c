import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type MutableRefObject, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { caretInSource, cursorInDocument, scrollRatioOf } from './caret';
import { afterTwoFrames } from './frames';
import { columnWidthOf, DEFAULT_VIEW_PREFERENCES, numberStyleOf, syncModeOf, type ViewPreferenceChange, type ViewPreferences } from './preferences';
import { SourceSettingsMenu } from './SourceSettingsMenu';
import { SourceView } from './SourceView';
import { SourceFindBar } from './SourceFindBar';
import type { TextMatch } from './textSearch';
import { SOURCE_APPLY_META } from './sourceApply';
import { SourceSync } from './sourceSync';
import { applySpellCheck } from './spellCheck';
import { SplitPanes } from './SplitPanes';
import { initialView, rememberView, stateOfView, transitionFor, viewOfState, type DocumentView, type ViewRequest, type ViewState } from './viewModes';
import { ViewSwitch } from './ViewSwitch';
import { useOutline, type OutlineBridge } from './useOutline';
import { markdownToHtml } from '../../markdown/markdownToHtml';
import type { LookupConfig } from '../reader/lookup';
import './views.css';

// The reader comes with its own code and styles the first time it is opened.
const Reader = lazy(() => import('../reader/Reader'));

export const SOURCE_PLACEHOLDER = '# Start writing in Markdown...';
export const SPLIT_SOURCE_PLACEHOLDER = '# Markdown source code...';
const REGENERATE_DELAY_MS = 150;
const FAILED_PIECES_NOTICE = 'Part of the Markdown could not be converted; it is kept as plain text in the document.';

export interface DocumentViewsProps {
  documentId: string;
  editor: Editor;
  /** The editor's one element; it moves between the views, never recreated. */
  element: HTMLElement;
  programmatic: MutableRefObject<boolean>;
  editable: boolean;
  /** The insert toolbar, shown in the bar while the visual view is on screen. */
  toolbar?: ReactNode;
  preferences?: Partial<ViewPreferences>;
  onPreferenceChange?: ViewPreferenceChange;
  /** Told the page's view on every change (the workspace follows it for the outline). */
  onViewChange?: (view: DocumentView) => void;
  /** The reader, the mind-map view and the flow dialog live outside the page. */
  onOpen?: (what: OpenedView) => void;
  /** The workspace's outline panel: headings, the heading being read, going to a heading. */
  outline?: OutlineBridge;
  /** The views beside the editor that `onOpen` can show. */
  opens?: readonly OpenedView[];
  /** The document's title, shown by the reader. */
  title?: string;
  /** The stored picture behind an image asset key (the reader shows pictures the editor stores). */
  asset?: (key: string) => string | null | undefined;
  /** Where the reader looks words up, if anywhere. */
  lookup?: LookupConfig;
  /** The document's menu at the end of the bar; told how to read the source text while it shows. */
  menu?: (sourceText: () => string | null) => ReactNode;
  /** The status line under the views; told the view and how to read the source text while it shows. */
  status?: (view: DocumentView, sourceText: () => string | null) => ReactNode;
}

interface ReaderInput {
  html: string;
  text: string;
}

export type OpenedView = 'reader' | 'mindmap' | 'flow';

/** The document's views (visual, Markdown source, split) around the one editor. */
export function DocumentViews(props: DocumentViewsProps) {
  const { documentId, editor, element, programmatic, editable, onViewChange, onOpen } = props;
  const preferences = { ...DEFAULT_VIEW_PREFERENCES, ...props.preferences };
  const [state, setState] = useState<ViewState>(() => stateOfView(initialView(documentId, preferences.defaultViewMode)));
  const [version, setVersion] = useState(0);
  const [notice, setNotice] = useState<string | null>(null);
  const [reader, setReader] = useState<ReaderInput | null>(null);
  const [finding, setFinding] = useState(false);
  const readerOpen = useRef(false);
  readerOpen.current = reader !== null;
  const textarea = useRef<HTMLTextAreaElement>(null);
  const visualScroll = useRef<HTMLDivElement>(null);
  const visualHost = useRef<HTMLDivElement>(null);
  const parking = useRef<HTMLDivElement>(null);
  const visualRatio = useRef(0);
  const stateRef = useRef(state);
  stateRef.current = state;

  const sync = useMemo(
    () =>
      new SourceSync({
        editor,
        setProgrammatic: (on) => {
          programmatic.current = on;
        },
        onApplied: (parsed) => setNotice(parsed.failedPieces > 0 ? FAILED_PIECES_NOTICE : null),
      }),
    [editor, programmatic],
  );
  const showsSource = state.mode === 'markdown' || state.split;

  // The source of a document opened in the Markdown or split view.
  useState(() => {
    if (showsSource) sync.regenerate();
  });

  useEffect(() => applySpellCheck(editor, preferences.spellCheck), [editor, preferences.spellCheck]);

  const view = viewOfState(state);
  useEffect(() => {
    onViewChange?.(view);
  }, [view, onViewChange]);

  // Pending keystrokes reach the document whenever the page goes away.
  useEffect(() => {
    const flush = () => sync.flush();
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') flush();
    };
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('pagehide', flush);
    window.addEventListener('beforeunload', flush);
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('pagehide', flush);
      window.removeEventListener('beforeunload', flush);
      sync.dispose();
    };
  }, [sync]);

  // Changes that reach the editor from elsewhere (a collaborator, the visual pane) rewrite the
  // source, off the keystroke path and never over an edit that has not been applied yet.
  useEffect(() => {
    if (!showsSource) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      if (!transaction.docChanged || transaction.getMeta(SOURCE_APPLY_META) || sync.pending) return;
      clearTimeout(timer);
      timer = setTimeout(() => {
        if (sync.pending) return;
        sync.regenerate();
        setVersion((v) => v + 1);
      }, REGENERATE_DELAY_MS);
    };
    // Typing in the visual pane starts from a document that has every source keystroke.
    const onFocus = () => sync.flush();
    editor.on('transaction', onTransaction);
    editor.on('focus', onFocus);
    return () => {
      clearTimeout(timer);
      editor.off('transaction', onTransaction);
      editor.off('focus', onFocus);
    };
  }, [editor, sync, showsSource]);

  // The editor's element goes where the current view shows it, or is parked (alive, hidden).
  useLayoutEffect(() => {
    const target = state.mode === 'wysiwyg' ? visualHost.current : parking.current;
    if (!target || element.parentNode === target) return;
    const focused = element.contains(document.activeElement);
    target.append(element);
    if (state.mode === 'wysiwyg' && visualScroll.current) {
      const scroller = visualScroll.current;
      scroller.scrollTop = visualRatio.current * Math.max(0, scroller.scrollHeight - scroller.clientHeight);
    }
    if (focused) editor.commands.focus(undefined, { scrollIntoView: false });
  }, [state, element, editor]);

  useEffect(() => () => element.remove(), [element]);

  useOutline(props.outline, editor, viewOfState(state), visualScroll, textarea);

  const pendingFrames = useRef<() => void>(() => {});
  useEffect(() => () => pendingFrames.current(), []);

  const toggle = useCallback(
    (next: ViewState) => {
      const current = stateRef.current;
      pendingFrames.current();
      if (next.mode === 'markdown') {
        const ratio = current.split ? scrollRatioOf(textarea.current) : scrollRatioOf(visualScroll.current);
        const { from } = editor.state.selection;
        const before = editor.state.doc.textBetween(0, from, '');
        if (!sync.flush()) sync.regenerate();
        setVersion((v) => v + 1);
        setState(next);
        pendingFrames.current = afterTwoFrames(() => {
          const ta = textarea.current;
          if (!ta) return;
          const caret = caretInSource(before, ta.value, ratio);
          ta.focus({ preventScroll: true });
          ta.setSelectionRange(caret, caret);
          ta.scrollTop = ratio * Math.max(0, ta.scrollHeight - ta.clientHeight);
        });
        return;
      }
      const ta = textarea.current;
      const ratio = scrollRatioOf(ta);
      const before = ta ? ta.value.slice(0, ta.selectionStart) : '';
      programmatic.current = true;
      // Nothing typed since the source was shown: the document is left exactly as it is.
      sync.flush();
      programmatic.current = true;
      visualRatio.current = ratio;
      setState(next);
      pendingFrames.current = afterTwoFrames(() => {
        try {
          if (editor.isDestroyed) return;
          const pos = cursorInDocument(before, editor.state.doc, ratio);
          if (pos !== null) editor.commands.setTextSelection(pos);
          editor.commands.focus(undefined, { scrollIntoView: false });
          const scroller = visualScroll.current;
          if (scroller) scroller.scrollTop = ratio * Math.max(0, scroller.scrollHeight - scroller.clientHeight);
        } finally {
          programmatic.current = false;
        }
      });
    },
    [editor, sync, programmatic],
  );

  const request = useCallback(
    (requested: ViewRequest) => {
      const current = stateRef.current;
      const transition = transitionFor(current, requested);
      if (transition.kind === 'open') {
        sync.flush();
        if (transition.what === 'reader') {
          // What the user sees is what is read: the source when it is on screen, else the editor.
          const fromSource = current.mode === 'markdown' || (current.split && sync.source.trim() !== '');
          setReader(fromSource ? { html: markdownToHtml(sync.source), text: sync.source } : { html: editor.getHTML(), text: editor.getText() });
          return;
        }
        onOpen?.(transition.what);
        return;
      }
      if (current.mode === 'wysiwyg' && !current.split) visualRatio.current = scrollRatioOf(visualScroll.current);
      if (transition.kind === 'toggle') toggle(transition.next);
      else {
        const next = transition.next;
        if (next.split && !current.split) {
          // Entering the split view: a pending source edit goes to the editor, else the source is rebuilt.
          if (!sync.flush()) sync.regenerate();
          setVersion((v) => v + 1);
        } else sync.flush();
        setState(next);
      }
      rememberView(documentId, viewOfState(transition.next));
    },
    [documentId, onOpen, sync, toggle, editor],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (readerOpen.current) return;
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey || event.key.toLowerCase() !== 'm') return;
      event.preventDefault();
      request(stateRef.current.mode === 'markdown' ? 'wysiwyg' : 'markdown');
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [request]);

  // Ctrl+F finds in the source while it is the view, or has the focus in the split view.
  useEffect(() => {
    if (!showsSource) {
      setFinding(false);
      return;
    }
    const onKey = (event: KeyboardEvent) => {
      if (readerOpen.current || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey || event.key.toLowerCase() !== 'f') return;
      const inSource = document.activeElement === textarea.current || !!document.activeElement?.closest('.find-bar');
      if (stateRef.current.mode !== 'markdown' && !inSource) return;
      event.preventDefault();
      setFinding((open) => !open);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [showsSource]);

  const replaceInSource = useCallback(
    (text: string, caret: TextMatch) => {
      const ta = textarea.current;
      if (!ta) return;
      ta.value = text;
      ta.setSelectionRange(caret.from, caret.to);
      sync.input(text);
      setVersion((v) => v + 1);
    },
    [sync],
  );

  const sourceView = (placeholder: string) => (
    <SourceView
      sync={sync}
      version={version}
      placeholder={placeholder}
      readOnly={!editable}
      spellCheck={preferences.spellCheck}
      themeId={preferences.mdColorTheme}
      showLineNumbers={preferences.showLineNumbers}
      numberStyle={numberStyleOf(preferences)}
      textareaRef={textarea}
      notice={notice}
    />
  );
  const visual = (
    <div
      ref={visualScroll}
      className="doc-visual-scroll overflow-y-auto"
      onScroll={(event) => {
        visualRatio.current = scrollRatioOf(event.currentTarget);
      }}
    >
      <div ref={visualHost} className="doc-column" />
    </div>
  );

  const shownSource = () => (stateRef.current.mode === 'markdown' || stateRef.current.split ? (textarea.current?.value ?? null) : null);

  return (
    <div className="doc-views" data-view={view} style={{ '--doc-column-width': columnWidthOf(preferences) } as CSSProperties}>
      <div className="editor-bar" data-print-hide="true">
        <div className="editor-bar-tools">{state.mode === 'wysiwyg' && props.toolbar}</div>
        {showsSource && <SourceSettingsMenu preferences={preferences} onChange={props.onPreferenceChange} onClosed={() => textarea.current?.focus()} />}
        <ViewSwitch view={view} onRequest={request} opens={['reader', ...(onOpen ? (props.opens ?? []) : [])]} />
        {props.menu?.(shownSource)}
      </div>
      {showsSource && finding && (
        <SourceFindBar
          textarea={textarea}
          readOnly={!editable}
          onReplace={replaceInSource}
          onClose={() => {
            setFinding(false);
            textarea.current?.focus();
          }}
        />
      )}
      <div className="doc-views-body">
        {state.split ? (
          <SplitPanes
            source={sourceView(SPLIT_SOURCE_PLACEHOLDER)}
            visual={visual}
            syncMode={syncModeOf(preferences)}
            visualScroll={visualScroll}
            textarea={textarea}
          />
        ) : state.mode === 'markdown' ? (
          sourceView(SOURCE_PLACEHOLDER)
        ) : (
          visual
        )}
        <div ref={parking} className="doc-parking" hidden />
      </div>
      {props.status?.(view, shownSource)}
      {reader && (
        <Suspense fallback={null}>
          <Reader
            documentId={documentId}
            title={props.title}
            html={reader.html}
            text={reader.text}
            asset={props.asset}
            lookup={props.lookup}
            onClose={() => setReader(null)}
          />
        </Suspense>
      )}
    </div>
  );
}
