import { Extension, type Editor } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { findResults, nonOverlapping, scrollTopForHit, type SearchHit } from './findResults';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    searchAndReplace: {
      setSearchTerm: (term: string) => ReturnType;
      setReplaceTerm: (replacement: string) => ReturnType;
      setCaseSensitive: (caseSensitive: boolean) => ReturnType;
      goToNextResult: () => ReturnType;
      goToPrevResult: () => ReturnType;
      replaceNext: () => ReturnType;
      replaceAll: () => ReturnType;
      clearSearch: () => ReturnType;
    };
  }
}

export interface SearchState {
  term: string;
  replacement: string;
  caseSensitive: boolean;
  results: SearchHit[];
  index: number;
  decorations: DecorationSet;
  /** Counts the moves that asked for the current hit to be brought into view. */
  reveal: number;
}

const EMPTY: SearchState = { term: '', replacement: '', caseSensitive: false, results: [], index: 0, decorations: DecorationSet.empty, reveal: 0 };

interface SearchMeta {
  term?: string;
  replacement?: string;
  caseSensitive?: boolean;
  index?: number;
  /** Find again in the current document (after a typing pause or a replacement). */
  refresh?: boolean;
  /** Bring the current hit into view once the transaction is applied. */
  reveal?: boolean;
}

export const searchKey = new PluginKey<SearchState>('searchAndReplace');

/** How long edits may pause before the hits are searched afresh; until then they follow the text. */
export const SEARCH_REFRESH_DELAY_MS = 250;

function decorate(state: { doc: EditorState['doc'] }, results: SearchHit[], index: number): DecorationSet {
  if (results.length === 0) return DecorationSet.empty;
  const decorations = results.map((hit, i) => Decoration.inline(hit.from, hit.to, { class: i === index ? 'search-result search-result-current' : 'search-result' }));
  return DecorationSet.create(state.doc, decorations);
}

function withResults(doc: EditorState['doc'], base: Omit<SearchState, 'results' | 'decorations' | 'index'>, index: number): SearchState {
  const results = findResults(doc, base.term, base.caseSensitive);
  const current = index < results.length ? index : 0;
  return { ...base, results, index: current, decorations: decorate({ doc }, results, current) };
}

/** The find state of an editor: term, switches, hits and the current one. */
export function searchStateOf(editor: Editor): SearchState {
  return searchKey.getState(editor.state) ?? EMPTY;
}

function scrollingContainer(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return (document.scrollingElement as HTMLElement | null) ?? null;
}

function revealCurrent(view: EditorView): void {
  const state = searchKey.getState(view.state);
  const hit = state?.results[state.index];
  if (!hit) return;
  const node = view.domAtPos(hit.from).node;
  const element = (node.nodeType === 1 ? node : node.parentElement) as HTMLElement | null;
  const container = element && scrollingContainer(element);
  if (!container) return;
  let coords: { top: number; bottom: number };
  try {
    coords = view.coordsAtPos(hit.from);
  } catch {
    return;
  }
  const isPage = container === document.scrollingElement;
  const box = isPage ? { top: 0, bottom: window.innerHeight } : container.getBoundingClientRect();
  const top = scrollTopForHit({ top: box.top, bottom: box.bottom, scrollTop: container.scrollTop }, coords);
  if (top !== null) container.scrollTop = top;
}

/**
 * Find and replace over the visual editor. Hits are decorated "search-result"
 * (the current one also "search-result-current"); they follow edits at once
 * and are searched afresh after a short pause, so typing never waits on a
 * whole-document search.
 */
export const SearchAndReplace = Extension.create({
  name: 'searchAndReplace',
  addCommands() {
    const update =
      (meta: SearchMeta) =>
      ({ tr, dispatch }: { tr: Transaction; dispatch?: (tr: Transaction) => void }) => {
        if (dispatch) tr.setMeta(searchKey, meta).setMeta('addToHistory', false);
        return true;
      };
    const step = (delta: number) => () => (props: { tr: Transaction; state: EditorState; dispatch?: (tr: Transaction) => void }) => {
      const current = searchKey.getState(props.state);
      if (!current || current.results.length === 0) return false;
      const count = current.results.length;
      return update({ index: (current.index + delta + count) % count, reveal: true })(props);
    };
    return {
      setSearchTerm: (term: string) => update({ term, index: 0, reveal: true }),
      setReplaceTerm: (replacement: string) => update({ replacement }),
      setCaseSensitive: (caseSensitive: boolean) => update({ caseSensitive, index: 0, reveal: true }),
      goToNextResult: step(1),
      goToPrevResult: step(-1),
      clearSearch: () => update({ term: '', replacement: '', index: 0 }),
      replaceNext:
        () =>
        ({ tr, state, dispatch }) => {
          const current = searchKey.getState(state);
          const hit = current?.results[current.index];
          // A read-only editor still runs commands; a replacement there would split it from everyone else's copy.
          if (!current || !hit || !this.editor.isEditable) return false;
          if (dispatch) {
            if (current.replacement) tr.insertText(current.replacement, hit.from, hit.to);
            else tr.delete(hit.from, hit.to);
            tr.setMeta(searchKey, { refresh: true, index: current.index, reveal: true } satisfies SearchMeta);
          }
          return true;
        },
      replaceAll:
        () =>
        ({ tr, state, dispatch }) => {
          const current = searchKey.getState(state);
          if (!current || current.results.length === 0 || !this.editor.isEditable) return false;
          if (dispatch) {
            const hits = nonOverlapping(current.results);
            // Last to first: earlier positions stay valid while later text changes.
            for (let i = hits.length - 1; i >= 0; i--) {
              const { from, to } = hits[i];
              if (current.replacement) tr.insertText(current.replacement, from, to);
              else tr.delete(from, to);
            }
            tr.setMeta(searchKey, { refresh: true, index: 0 } satisfies SearchMeta);
          }
          return true;
        },
    };
  },
  addProseMirrorPlugins() {
    let timer: ReturnType<typeof setTimeout> | null = null;
    return [
      new Plugin<SearchState>({
        key: searchKey,
        state: {
          init: () => ({ ...EMPTY }),
          apply(tr, previous) {
            const meta = tr.getMeta(searchKey) as SearchMeta | undefined;
            let next = previous;
            if (tr.docChanged && previous.results.length > 0) {
              // Hits follow the edit; one whose text was replaced or removed drops out until the next search.
              const results: SearchHit[] = [];
              for (const hit of previous.results) {
                const from = tr.mapping.mapResult(hit.from, 1);
                const to = tr.mapping.mapResult(hit.to, -1);
                if (!from.deletedAfter && !to.deletedBefore && to.pos > from.pos) results.push({ from: from.pos, to: to.pos });
              }
              const index = Math.min(previous.index, Math.max(0, results.length - 1));
              next = { ...previous, results, index, decorations: decorate(tr, results, index) };
            }
            if (!meta) return next;
            const base = {
              term: meta.term ?? next.term,
              replacement: meta.replacement ?? next.replacement,
              caseSensitive: meta.caseSensitive ?? next.caseSensitive,
              reveal: meta.reveal ? previous.reveal + 1 : previous.reveal,
            };
            if (meta.term !== undefined || meta.caseSensitive !== undefined || meta.refresh) return withResults(tr.doc, base, meta.index ?? 0);
            const index = meta.index ?? next.index;
            return { ...next, ...base, index, decorations: index === next.index ? next.decorations : decorate(tr, next.results, index) };
          },
        },
        props: {
          decorations: (state) => searchKey.getState(state)?.decorations ?? DecorationSet.empty,
        },
        view: () => ({
          update(view, previousState) {
            const meta = searchKey.getState(view.state);
            if (!meta) return;
            const changed = view.state.doc !== previousState.doc;
            const hadTerm = meta.term !== '';
            if (changed && hadTerm) {
              if (timer) clearTimeout(timer);
              timer = setTimeout(() => {
                timer = null;
                if (view.isDestroyed) return;
                const now = searchKey.getState(view.state);
                if (now?.term) view.dispatch(view.state.tr.setMeta(searchKey, { refresh: true, index: now.index } satisfies SearchMeta).setMeta('addToHistory', false));
              }, SEARCH_REFRESH_DELAY_MS);
            }
          },
          destroy() {
            if (timer) clearTimeout(timer);
            timer = null;
          },
        }),
      }),
      new Plugin({
        key: new PluginKey('searchReveal'),
        view: () => ({
          update(view, previousState) {
            const before = searchKey.getState(previousState);
            const after = searchKey.getState(view.state);
            if (after && before && after.reveal !== before.reveal) revealCurrent(view);
          },
        }),
      }),
    ];
  },
});

