import { create } from 'zustand';

/** The open document's outline as the editor page reports it, and its way to go to a heading. */
export interface OutlineState {
  documentId: string | null;
  /** Markdown heading lines ("## Text"). */
  headings: string[];
  active: string | null;
  navigate: ((index: number) => void) | null;
  /** Adds a sample heading of the level at the end of the document. */
  addHeading: ((level: number) => void) | null;
  setHeadings(documentId: string, headings: string[]): void;
  setActive(documentId: string, active: string | null): void;
  setNavigate(documentId: string, actions: { navigate(index: number): void; addHeading(level: number): void } | null): void;
}

export const useOutlineStore = create<OutlineState>((set, get) => ({
  documentId: null,
  headings: [],
  active: null,
  navigate: null,
  addHeading: null,
  setHeadings: (documentId, headings) =>
    set(get().documentId === documentId ? { headings } : { documentId, headings, active: null, navigate: null, addHeading: null }),
  setActive: (documentId, active) => {
    if (get().documentId === documentId) set({ active });
  },
  setNavigate: (documentId, actions) => {
    const next = { navigate: actions?.navigate ?? null, addHeading: actions?.addHeading ?? null };
    if (actions) set(get().documentId === documentId ? next : { documentId, headings: [], active: null, ...next });
    else if (get().documentId === documentId) set(next);
  },
}));
