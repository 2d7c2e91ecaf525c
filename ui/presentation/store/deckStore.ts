// Where a deck lives. A deck made from a workspace document is that document's
// content, so edits are written back into it (through the document operations);
// a stand-alone deck lives in local storage under "presentation-<id>".
import type { DocumentRecord } from '../../data/records';
import { readPresentation } from '../model/deck';
import type { Presentation } from '../model/types';

export const STORAGE_FULL = 'Could not save the presentation: storage is full';
export const NOT_FOUND = 'Presentation not found';

export const deckKey = (id: string) => `presentation-${id}`;

export interface DeckDocuments {
  getDocument(id: string): Promise<DocumentRecord | undefined>;
  updateDocument(id: string, changes: Partial<DocumentRecord>): Promise<void>;
}

/** Where a loaded deck is written back to. */
export type DeckHome = { kind: 'document'; documentId: string } | { kind: 'local'; key: string };

export interface LoadedDeck {
  deck: Presentation;
  home: DeckHome;
}

export type LoadOutcome = { ok: true; loaded: LoadedDeck } | { ok: false; error: string };

function localStore(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export interface DeckStoreDeps {
  documents: DeckDocuments | null;
  storage?: Storage | null;
}

/** A presentation document first, then the local entry under the same id. */
export async function loadDeck(id: string, deps: DeckStoreDeps): Promise<LoadOutcome> {
  const record = deps.documents ? await deps.documents.getDocument(id).catch(() => undefined) : undefined;
  if (record && record.type === 'presentation') {
    const read = readPresentation(record.content ?? '', id);
    if (!read.ok) return { ok: false, error: read.error };
    return { ok: true, loaded: { deck: read.presentation, home: { kind: 'document', documentId: id } } };
  }
  const storage = deps.storage === undefined ? localStore() : deps.storage;
  const text = storage?.getItem(deckKey(id)) ?? null;
  if (text === null) return { ok: false, error: NOT_FOUND };
  const read = readPresentation(text, id);
  if (!read.ok) return { ok: false, error: read.error };
  return { ok: true, loaded: { deck: read.presentation, home: { kind: 'local', key: deckKey(id) } } };
}

function isQuotaError(error: unknown): boolean {
  const name = (error as { name?: unknown })?.name;
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED';
}

export type SaveOutcome = { ok: true } | { ok: false; error: string };

/** Writes a deck to its home; a document that was deleted meanwhile is not re-created. */
export async function saveDeck(deck: Presentation, home: DeckHome, deps: DeckStoreDeps): Promise<SaveOutcome> {
  const text = JSON.stringify(deck);
  if (home.kind === 'document') {
    if (!deps.documents) return { ok: false, error: 'Could not save the presentation: the library is not available' };
    const record = await deps.documents.getDocument(home.documentId);
    if (!record) return { ok: false, error: 'Could not save the presentation: its document was deleted' };
    await deps.documents.updateDocument(home.documentId, { content: text });
    return { ok: true };
  }
  const storage = deps.storage === undefined ? localStore() : deps.storage;
  if (!storage) return { ok: false, error: STORAGE_FULL };
  try {
    storage.setItem(home.key, text);
    return { ok: true };
  } catch (error) {
    if (isQuotaError(error)) return { ok: false, error: STORAGE_FULL };
    return { ok: false, error: `Could not save the presentation: ${(error as Error)?.message ?? 'unknown error'}` };
  }
}

/** Stores a freshly generated stand-alone deck; false when local storage refused it. */
export function storeLocalDeck(deck: Presentation, storage: Storage | null = localStore()): SaveOutcome {
  if (!storage) return { ok: false, error: STORAGE_FULL };
  try {
    storage.setItem(deckKey(deck.id), JSON.stringify(deck));
    return { ok: true };
  } catch (error) {
    return { ok: false, error: isQuotaError(error) ? STORAGE_FULL : `Could not save the presentation: ${(error as Error)?.message ?? 'unknown error'}` };
  }
}

/** Clears what an earlier generation may have left behind. */
export function clearGenerationSessions(storage: Storage | null = localStore()): void {
  if (!storage) return;
  const doomed: string[] = [];
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (key && (key === 'presentation-session' || key.startsWith('editor-pres-session-') || key.startsWith('mindmap-pres-session-'))) doomed.push(key);
  }
  for (const key of doomed) storage.removeItem(key);
}

/**
 * Coalesces rapid edits: the last deck given is written once the edits pause, and
 * `flush` writes it at once (when leaving the page).
 */
export function createDeckSaver(write: (deck: Presentation) => Promise<SaveOutcome>, onResult: (outcome: SaveOutcome) => void, delayMs = 400) {
  let pending: Presentation | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running: Promise<void> = Promise.resolve();
  const run = () => {
    timer = null;
    const deck = pending;
    pending = null;
    if (!deck) return running;
    running = running.then(() => write(deck).then(onResult, (error: unknown) => onResult({ ok: false, error: `Could not save the presentation: ${(error as Error)?.message ?? 'unknown error'}` })));
    return running;
  };
  return {
    schedule(deck: Presentation) {
      pending = deck;
      if (timer) clearTimeout(timer);
      timer = setTimeout(run, delayMs);
    },
    flush(): Promise<void> {
      if (timer) clearTimeout(timer);
      return run();
    },
  };
}
