/** The views a document can be edited in, as stored per document. */
export type DocumentView = 'wysiwyg' | 'markdown' | 'split';

/** Everything the view switch can ask for; the last three open something beside the editor. */
export type ViewRequest = DocumentView | 'reader' | 'mindmap' | 'flow';

export const VIEW_MODES_KEY = 'kavrinel-doc-view-modes';

type Store = Pick<Storage, 'getItem' | 'setItem'>;

function storage(): Store | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function isView(value: unknown): value is DocumentView {
  return value === 'wysiwyg' || value === 'markdown' || value === 'split';
}

/** The stored map, or null when it cannot be read (absent, unparsable, not an object). */
export function readViewMap(store: Store | null = storage()): Record<string, unknown> | null {
  try {
    const raw = store?.getItem(VIEW_MODES_KEY);
    if (!raw) return null;
    const parsed: unknown = JSON.parse(raw);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The view a document opens in: its own entry, else the user's default, else the visual view. */
export function initialView(documentId: string, defaultViewMode: string, store: Store | null = storage()): DocumentView {
  const entry = readViewMap(store)?.[documentId];
  if (isView(entry)) return entry;
  return isView(defaultViewMode) ? defaultViewMode : 'wysiwyg';
}

/** Records the document's view; a map that cannot be read or written is left alone. */
export function rememberView(documentId: string, view: DocumentView, store: Store | null = storage()): void {
  if (!store) return;
  try {
    const raw = store.getItem(VIEW_MODES_KEY);
    let map: Record<string, unknown> = {};
    if (raw) {
      const parsed: unknown = JSON.parse(raw);
      // An unreadable map is not ours to overwrite.
      if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return;
      map = parsed as Record<string, unknown>;
    }
    map[documentId] = view;
    store.setItem(VIEW_MODES_KEY, JSON.stringify(map));
  } catch {
    // Storage full or blocked: the view is simply not remembered.
  }
}

/** The page's view: `split` implies the visual mode. */
export interface ViewState {
  mode: 'wysiwyg' | 'markdown';
  split: boolean;
}

export function stateOfView(view: DocumentView): ViewState {
  if (view === 'split') return { mode: 'wysiwyg', split: true };
  return { mode: view, split: false };
}

export function viewOfState(state: ViewState): DocumentView {
  return state.split ? 'split' : state.mode;
}

/** What a request does to the page: a new state, a toggle between the single views, or something opened beside. */
export type ViewTransition =
  | { kind: 'state'; next: ViewState }
  | { kind: 'toggle'; next: ViewState }
  | { kind: 'open'; what: 'reader' | 'mindmap' | 'flow' };

export function transitionFor(state: ViewState, request: ViewRequest | string): ViewTransition {
  switch (request) {
    case 'split':
      return { kind: 'state', next: { mode: 'wysiwyg', split: true } };
    case 'reader':
    case 'mindmap':
    case 'flow':
      return { kind: 'open', what: request };
    case 'markdown':
      if (state.mode === 'markdown') return { kind: 'state', next: { mode: 'markdown', split: false } };
      return { kind: 'toggle', next: { mode: 'markdown', split: false } };
    default:
      if (state.mode === 'wysiwyg') return { kind: 'state', next: { mode: 'wysiwyg', split: false } };
      return { kind: 'toggle', next: { mode: 'wysiwyg', split: false } };
  }
}
