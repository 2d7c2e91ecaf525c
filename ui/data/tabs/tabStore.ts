// The open document tabs. Pinned tabs stay first and survive the bulk close
// actions; the last ten closed tabs are remembered for this run only.

import { create, type Mutate, type StoreApi, type UseBoundStore } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import { extractUuid, generateUUID } from '../ids';
import type { TabRecord } from '../records';

export const TABS_STORAGE_KEY = 'kavrinel-tabs';
export const RECENTLY_CLOSED_LIMIT = 10;
export const DEFAULT_TAB_ICON = '📄';

export interface TabStoreState {
  tabs: TabRecord[];
  activeTabId: string | null;
  recentlyClosed: TabRecord[];
  openTab(documentId: string, title: string, icon?: string): TabRecord;
  closeTab(tabId: string): void;
  closeOtherTabs(tabId: string): void;
  closeTabsToRight(tabId: string): void;
  closeAllTabs(): void;
  setActiveTab(tabId: string): void;
  updateTab(tabId: string, changes: Partial<Omit<TabRecord, 'id'>>): void;
  reorderTabs(fromIndex: number, toIndex: number): void;
  pinTab(tabId: string): void;
  unpinTab(tabId: string): void;
  getActiveTab(): TabRecord | null;
  getTabByDocumentId(documentId: string): TabRecord | null;
  updateTabDocumentId(oldId: string, newId: string): void;
  getTabIndex(tabId: string): number;
}

export type TabStore = UseBoundStore<Mutate<StoreApi<TabStoreState>, [['zustand/persist', unknown]]>>;

// Two ids name the same document when equal or when their UUID parts are.
export function sameDocument(a: string, b: string): boolean {
  return a === b || (!!a && !!b && extractUuid(a) === extractUuid(b));
}

const remember = (closed: TabRecord[], history: TabRecord[]) => [...closed, ...history].slice(0, RECENTLY_CLOSED_LIMIT);

function memoryStorage(): StateStorage {
  const map = new Map<string, string>();
  return { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
}

function defaultStorage(): StateStorage {
  try {
    if (typeof localStorage !== 'undefined') return localStorage;
  } catch {
    // storage blocked: the tabs live for this run only
  }
  return memoryStorage();
}

export function createTabStore(storage: () => StateStorage = defaultStorage, now: () => number = Date.now): TabStore {
  return create<TabStoreState>()(
    persist(
      (set, get) => ({
        tabs: [],
        activeTabId: null,
        recentlyClosed: [],

        openTab(documentId, title, icon) {
          const { tabs } = get();
          const match = tabs.find((t) => sameDocument(t.documentId, documentId));
          if (match) {
            const updated = { ...match, documentId, lastAccessedAt: now() };
            set({ tabs: tabs.map((t) => (t.id === match.id ? updated : t)), activeTabId: match.id });
            return updated;
          }
          const tab: TabRecord = {
            id: `tab_${generateUUID()}`,
            documentId,
            title,
            icon: icon || DEFAULT_TAB_ICON,
            hasUnsavedChanges: false,
            isPinned: false,
            lastAccessedAt: now(),
          };
          set({ tabs: [...tabs, tab], activeTabId: tab.id });
          return tab;
        },

        closeTab(tabId) {
          const { tabs, activeTabId, recentlyClosed } = get();
          const index = tabs.findIndex((t) => t.id === tabId);
          if (index < 0 || tabs[index].isPinned) return;
          const remaining = tabs.filter((t) => t.id !== tabId);
          let active = activeTabId;
          if (activeTabId === tabId) active = remaining.length ? remaining[Math.min(index, remaining.length - 1)].id : null;
          set({ tabs: remaining, activeTabId: active, recentlyClosed: remember([tabs[index]], recentlyClosed) });
        },

        closeOtherTabs(tabId) {
          const { tabs, recentlyClosed } = get();
          if (!tabs.some((t) => t.id === tabId)) return;
          const kept = tabs.filter((t) => t.id === tabId || t.isPinned);
          const closed = tabs.filter((t) => t.id !== tabId && !t.isPinned);
          set({ tabs: kept, activeTabId: tabId, recentlyClosed: remember(closed, recentlyClosed) });
        },

        closeTabsToRight(tabId) {
          const { tabs, activeTabId, recentlyClosed } = get();
          const index = tabs.findIndex((t) => t.id === tabId);
          if (index < 0) return;
          const right = tabs.slice(index + 1);
          const kept = [...tabs.slice(0, index + 1), ...right.filter((t) => t.isPinned)];
          const closed = right.filter((t) => !t.isPinned);
          const active = kept.some((t) => t.id === activeTabId) ? activeTabId : tabId;
          set({ tabs: kept, activeTabId: active, recentlyClosed: remember(closed, recentlyClosed) });
        },

        closeAllTabs() {
          const { tabs, recentlyClosed } = get();
          const kept = tabs.filter((t) => t.isPinned);
          set({ tabs: kept, activeTabId: kept[0]?.id ?? null, recentlyClosed: remember(tabs.filter((t) => !t.isPinned), recentlyClosed) });
        },

        setActiveTab(tabId) {
          const { tabs } = get();
          if (!tabs.some((t) => t.id === tabId)) return;
          set({ tabs: tabs.map((t) => (t.id === tabId ? { ...t, lastAccessedAt: now() } : t)), activeTabId: tabId });
        },

        updateTab(tabId, changes) {
          set({ tabs: get().tabs.map((t) => (t.id === tabId ? { ...t, ...changes, id: t.id } : t)) });
        },

        reorderTabs(fromIndex, toIndex) {
          const tabs = [...get().tabs];
          if (fromIndex < 0 || fromIndex >= tabs.length || toIndex < 0 || toIndex >= tabs.length || fromIndex === toIndex) return;
          const [moved] = tabs.splice(fromIndex, 1);
          tabs.splice(toIndex, 0, moved);
          set({ tabs });
        },

        pinTab(tabId) {
          const { tabs } = get();
          const tab = tabs.find((t) => t.id === tabId);
          if (!tab) return;
          const others = tabs.filter((t) => t.id !== tabId);
          const pinnedCount = others.filter((t) => t.isPinned).length;
          others.splice(pinnedCount, 0, { ...tab, isPinned: true });
          set({ tabs: others });
        },

        unpinTab(tabId) {
          set({ tabs: get().tabs.map((t) => (t.id === tabId ? { ...t, isPinned: false } : t)) });
        },

        getActiveTab() {
          const { tabs, activeTabId } = get();
          return tabs.find((t) => t.id === activeTabId) ?? null;
        },

        getTabByDocumentId(documentId) {
          return get().tabs.find((t) => sameDocument(t.documentId, documentId)) ?? null;
        },

        updateTabDocumentId(oldId, newId) {
          set({ tabs: get().tabs.map((t) => (t.documentId === oldId ? { ...t, documentId: newId } : t)) });
        },

        getTabIndex(tabId) {
          return get().tabs.findIndex((t) => t.id === tabId);
        },
      }),
      {
        name: TABS_STORAGE_KEY,
        version: 0,
        storage: createJSONStorage(storage),
        partialize: (state) => ({
          tabs: state.tabs.map(({ id, documentId, title, icon, isPinned, lastAccessedAt }) => ({ id, documentId, title, icon, isPinned, lastAccessedAt })),
          activeTabId: state.activeTabId,
        }),
        // Stored tabs lack the fields that are not persisted; they start clean.
        merge: (persisted, current) => {
          const saved = (persisted ?? {}) as Partial<Pick<TabStoreState, 'tabs' | 'activeTabId'>>;
          const tabs = Array.isArray(saved.tabs) ? saved.tabs.map((t) => ({ ...t, icon: t.icon || DEFAULT_TAB_ICON, isPinned: !!t.isPinned, hasUnsavedChanges: false })) : current.tabs;
          const activeTabId = typeof saved.activeTabId === 'string' && tabs.some((t) => t.id === saved.activeTabId) ? saved.activeTabId : (tabs[0]?.id ?? null);
          return { ...current, tabs, activeTabId };
        },
      },
    ),
  );
}

export const useTabStore: TabStore = createTabStore();

// ---- module functions -----------------------------------------------------------

export function resetTabs(store: TabStore = useTabStore): void {
  store.setState({ tabs: [], activeTabId: null, recentlyClosed: [] });
}

// Removes the tabs of documents that no longer exist, pinned or not; the active tab
// moves to the tab now at its place.
function removeTabs(store: TabStore, doomed: (tab: TabRecord) => boolean): number {
  const { tabs, activeTabId } = store.getState();
  const remaining = tabs.filter((t) => !doomed(t));
  const closed = tabs.length - remaining.length;
  if (!closed) return 0;
  let active = activeTabId;
  if (!remaining.some((t) => t.id === activeTabId)) {
    const index = Math.max(0, tabs.findIndex((t) => t.id === activeTabId));
    active = remaining.length ? remaining[Math.min(index, remaining.length - 1)].id : null;
  }
  store.setState({ tabs: remaining, activeTabId: active });
  return closed;
}

export function closeTabForDeletedDocument(documentId: string, store: TabStore = useTabStore): void {
  removeTabs(store, (t) => sameDocument(t.documentId, documentId));
}

// Closes the tabs whose document is not among `existingIds`; returns how many.
export function removeOrphanedTabs(existingIds: Iterable<string>, store: TabStore = useTabStore): number {
  const known = new Set<string>();
  for (const id of existingIds) {
    known.add(id);
    known.add(extractUuid(id));
  }
  return removeTabs(store, (t) => !known.has(t.documentId) && !known.has(extractUuid(t.documentId)));
}
