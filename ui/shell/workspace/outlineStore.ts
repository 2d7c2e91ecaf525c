import { create } from 'zustand';
import type { DocumentView } from '../../editor/views/viewModes';

/** The open document's outline as the editor page reports it, and its way to go to a heading. */
export interface OutlineState {
  documentId: string | null;
  /** Markdown heading lines ("## Text"). */
  headings: string[];
  active: string | null;
  /** The editor page's current view: which form the active heading and a click refer to. */
  view: DocumentView | null;
  navigate: ((index: number) => void) | null;
  /** Adds a sample heading of the level at the end of the document. */
  addHeading: ((level: number) => void) | null;
  setHeadings(documentId: string, headings: string[]): void;
  setActive(documentId: string, active: string | null): void;
  setView(documentId: string, view: DocumentView): void;
  setNavigate(documentId: string, actions: { navigate(index: number): void; addHeading(level: number): void } | null): void;
}

export const useOutlineStore = create<OutlineState>((set, get) => ({
  documentId: null,
  headings: [],
  active: null,
  view: null,
  navigate: null,
  addHeading: null,
  setHeadings: (documentId, headings) =>
    set(get().documentId === documentId ? { headings } : { documentId, headings, active: null, view: null, navigate: null, addHeading: null }),
  setActive: (documentId, active) => {
    if (get().documentId === documentId) set({ active });
  },
  setView: (documentId, view) => set(get().documentId === documentId ? { view } : { documentId, headings: [], active: null, view, navigate: null, addHeading: null }),
  setNavigate: (documentId, actions) => {
    const next = { navigate: actions?.navigate ?? null, addHeading: actions?.addHeading ?? null };
    if (actions) set(get().documentId === documentId ? next : { documentId, headings: [], active: null, view: null, ...next });
    else if (get().documentId === documentId) set(next);
  },
}));
