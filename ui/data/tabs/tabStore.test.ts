import { describe, expect, it } from 'vitest';
import type { StateStorage } from 'zustand/middleware';
import { closeTabForDeletedDocument, createTabStore, removeOrphanedTabs, resetTabs, TABS_STORAGE_KEY, type TabStore } from './tabStore';

function memory(): StateStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return { map, getItem: (k) => map.get(k) ?? null, setItem: (k, v) => void map.set(k, v), removeItem: (k) => void map.delete(k) };
}

let clock = 1000;
function storeWith(docs: string[], pinned: string[] = [], storage = memory()): { store: TabStore; ids: Record<string, string>; storage: ReturnType<typeof memory> } {
  const store = createTabStore(() => storage, () => ++clock);
  const ids: Record<string, string> = {};
  for (const d of docs) ids[d] = store.getState().openTab(d, `Title ${d}`).id;
  for (const p of pinned) store.getState().pinTab(ids[p]);
  return { store, ids, storage };
}
const order = (store: TabStore) => store.getState().tabs.map((t) => t.documentId);
const active = (store: TabStore) => store.getState().tabs.find((t) => t.id === store.getState().activeTabId)?.documentId ?? null;

describe('TabStore', () => {
  it('closeTab follows the rules for active, pinned, unknown and last tabs', () => {
    const cases: { name: string; docs: string[]; pinned?: string[]; activate: string; close: string; order: string[]; active: string | null }[] = [
      { name: 'middle active → next in line', docs: ['a', 'b', 'c'], activate: 'b', close: 'b', order: ['a', 'c'], active: 'c' },
      { name: 'last active → new last', docs: ['a', 'b', 'c'], activate: 'c', close: 'c', order: ['a', 'b'], active: 'b' },
      { name: 'inactive → active stays', docs: ['a', 'b', 'c'], activate: 'a', close: 'c', order: ['a', 'b'], active: 'a' },
      { name: 'only tab → none active', docs: ['a'], activate: 'a', close: 'a', order: [], active: null },
      { name: 'pinned tab is not closed', docs: ['a', 'b'], pinned: ['b'], activate: 'b', close: 'b', order: ['b', 'a'], active: 'b' },
      // last unpinned tab, pinned tab first: the pinned one is next in line only as the new last
      { name: 'last unpinned after pinned → pinned active', docs: ['p', 'a'], pinned: ['p'], activate: 'a', close: 'a', order: ['p'], active: 'p' },
      { name: 'unpinned before pinned → pinned next in line', docs: ['a', 'p'], activate: 'a', close: 'a', order: ['p'], active: 'p' },
      { name: 'pinned not next in line stays inactive', docs: ['p', 'a', 'b'], pinned: ['p'], activate: 'a', close: 'a', order: ['p', 'b'], active: 'b' },
    ];
    for (const c of cases) {
      const { store, ids } = storeWith(c.docs, c.pinned);
      store.getState().setActiveTab(ids[c.activate]);
      store.getState().closeTab(ids[c.close]);
      expect([order(store), active(store)], c.name).toEqual([c.order, c.active]);
    }
    const { store } = storeWith(['a']);
    store.getState().closeTab('tab_unknown');
    expect(order(store)).toEqual(['a']);
  });

  it('recentlyClosed is newest first and capped at 10', () => {
    const docs = Array.from({ length: 12 }, (_, i) => `d${i}`);
    const { store, ids } = storeWith(docs);
    for (const d of docs.slice(0, 11)) store.getState().closeTab(ids[d]);
    const history = store.getState().recentlyClosed.map((t) => t.documentId);
    expect(history).toHaveLength(10);
    expect(history[0]).toBe('d10');
    expect(history).not.toContain('d0'); // the eleventh close pushed the oldest out
  });

  it('bulk closes keep pinned tabs and put closed ones in tab order at the front of the history', () => {
    const cases: { name: string; run: (s: TabStore, ids: Record<string, string>) => void; order: string[]; active: string | null; history: string[] }[] = [
      { name: 'others', run: (s, i) => s.getState().closeOtherTabs(i.b), order: ['p', 'b'], active: 'b', history: ['a', 'c', 'd'] },
      { name: 'right of b (active d)', run: (s, i) => s.getState().closeTabsToRight(i.b), order: ['p', 'a', 'b'], active: 'b', history: ['c', 'd'] },
      {
        name: 'right of b (active a)',
        run: (s, i) => {
          s.getState().setActiveTab(i.a);
          s.getState().closeTabsToRight(i.b);
        },
        order: ['p', 'a', 'b'],
        active: 'a',
        history: ['c', 'd'],
      },
      { name: 'all', run: (s) => s.getState().closeAllTabs(), order: ['p'], active: 'p', history: ['a', 'b', 'c', 'd'] },
      { name: 'others of unknown', run: (s) => s.getState().closeOtherTabs('tab_x'), order: ['p', 'a', 'b', 'c', 'd'], active: 'd', history: [] },
    ];
    for (const c of cases) {
      const { store, ids } = storeWith(['a', 'b', 'p', 'c', 'd'], ['p']);
      c.run(store, ids);
      expect([order(store), active(store), store.getState().recentlyClosed.map((t) => t.documentId)], c.name).toEqual([c.order, c.active, c.history]);
    }
    const { store, ids } = storeWith(['a', 'b', 'p'], []);
    store.getState().pinTab(ids.p);
    store.getState().closeTabsToRight(ids.a); // the pinned tab moved first; "a" is right of it
    expect(order(store)).toEqual(['p', 'a']);
    const none = storeWith(['a', 'b']).store;
    none.getState().closeAllTabs();
    expect([order(none), none.getState().activeTabId]).toEqual([[], null]);
  });

  it('reuses a tab opened under the bare service id, activates it and takes the new id', () => {
    const uuid = '7d444840-9dc0-4e1f-8cd2-3a0f1e5b7c11';
    const { store, ids } = storeWith([uuid, 'doc_other']);
    const before = store.getState().tabs[0].lastAccessedAt;
    const tab = store.getState().openTab(`doc_${uuid}`, 'Ignored title');
    expect(tab.id).toBe(ids[uuid]);
    expect(store.getState().tabs).toHaveLength(2);
    expect(store.getState().activeTabId).toBe(tab.id);
    expect(store.getState().tabs[0]).toMatchObject({ documentId: `doc_${uuid}`, title: `Title ${uuid}` });
    expect(store.getState().tabs[0].lastAccessedAt).toBeGreaterThan(before);
    expect(store.getState().getTabByDocumentId(uuid)?.id).toBe(tab.id);
  });

  it('new tabs have the record defaults', () => {
    const { store } = storeWith([]);
    const tab = store.getState().openTab('doc_1', 'One');
    expect(tab).toMatchObject({ documentId: 'doc_1', title: 'One', icon: '📄', hasUnsavedChanges: false, isPinned: false });
    expect(tab.id).toMatch(/^tab_[0-9a-f-]{36}$/);
    expect(store.getState().openTab('doc_2', 'Two', '🧠').icon).toBe('🧠');
  });

  it('reorders, pins behind pinned tabs, unpins in place', () => {
    const { store, ids } = storeWith(['a', 'b', 'c', 'd']);
    store.getState().reorderTabs(0, 2);
    expect(order(store)).toEqual(['b', 'c', 'a', 'd']);
    store.getState().reorderTabs(3, 0);
    expect(order(store)).toEqual(['d', 'b', 'c', 'a']);
    store.getState().pinTab(ids.c);
    expect(order(store)).toEqual(['c', 'd', 'b', 'a']);
    store.getState().pinTab(ids.a);
    expect(order(store)).toEqual(['c', 'a', 'd', 'b']);
    store.getState().unpinTab(ids.c);
    expect(order(store)).toEqual(['c', 'a', 'd', 'b']);
    expect(store.getState().tabs.map((t) => t.isPinned)).toEqual([false, true, false, false]);
    expect(store.getState().getTabIndex(ids.d)).toBe(2);
  });

  it('updateTabDocumentId renames every tab of the old id; setActiveTab ignores unknown ids', () => {
    const { store, ids } = storeWith(['doc_a', 'b']);
    store.getState().updateTabDocumentId('doc_a', 'cloud-a');
    expect(order(store)).toEqual(['cloud-a', 'b']);
    store.getState().setActiveTab('tab_nope');
    expect(store.getState().activeTabId).toBe(ids.b);
    store.getState().updateTab(ids.b, { title: 'New', hasUnsavedChanges: true });
    expect(store.getState().tabs[1]).toMatchObject({ title: 'New', hasUnsavedChanges: true, id: ids.b });
  });

  it('persists only the listed fields under "kavrinel-tabs" with version 0 and restores them', async () => {
    const storage = memory();
    const { store, ids } = storeWith(['a', 'b'], ['b'], storage);
    store.getState().updateTab(ids.a, { hasUnsavedChanges: true });
    store.getState().closeTab(ids.a);
    store.getState().openTab('c', 'C', '🧠');
    const saved = JSON.parse(storage.map.get(TABS_STORAGE_KEY) as string);
    expect(Object.keys(saved).sort()).toEqual(['state', 'version']);
    expect(saved.version).toBe(0);
    expect(Object.keys(saved.state).sort()).toEqual(['activeTabId', 'tabs']);
    for (const tab of saved.state.tabs) expect(Object.keys(tab).sort()).toEqual(['documentId', 'icon', 'id', 'isPinned', 'lastAccessedAt', 'title']);
    expect(saved.state.tabs.map((t: { documentId: string }) => t.documentId)).toEqual(['b', 'c']);

    const again = createTabStore(() => storage);
    await again.persist.rehydrate();
    expect(order(again)).toEqual(['b', 'c']);
    expect(again.getState().activeTabId).toBe(saved.state.activeTabId);
    expect(again.getState().tabs.every((t) => t.hasUnsavedChanges === false)).toBe(true);
    expect(again.getState().recentlyClosed).toEqual([]);
  });

  it('module functions: reset, close for a deleted document, remove orphans', () => {
    const uuid = '1b4e28ba-2fa1-41d2-883f-0016d3cca427';
    const { store, ids } = storeWith(['doc_a', uuid, 'doc_c', 'doc_d'], ['doc_d']);
    store.getState().setActiveTab(ids[uuid]);
    closeTabForDeletedDocument(`doc_${uuid}`, store);
    expect(order(store)).toEqual(['doc_d', 'doc_a', 'doc_c']);
    expect(active(store)).toBe('doc_c');
    expect(removeOrphanedTabs(['doc_a', 'doc_x'], store)).toBe(2); // the pinned orphan goes too
    expect(order(store)).toEqual(['doc_a']);
    expect(active(store)).toBe('doc_a');
    expect(removeOrphanedTabs(['doc_a'], store)).toBe(0);
    resetTabs(store);
    expect(store.getState()).toMatchObject({ tabs: [], activeTabId: null, recentlyClosed: [] });
  });
});
