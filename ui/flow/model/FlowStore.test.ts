import { describe, expect, it, vi } from 'vitest';
import { MemoryStorage, steppingClock } from '../testing/memoryStorage';
import { createFlowStore, FLOW_STORAGE_KEY, STORAGE_FULL_MESSAGE, UNREADABLE_PREFIX } from './FlowStore';

function setup(storage = new MemoryStorage(), clock = steppingClock()) {
  const onWriteFailure = vi.fn();
  const store = createFlowStore({ storage: () => storage, clock, onWriteFailure });
  return { store, storage, onWriteFailure, state: () => store.getState() };
}

const stored = (storage: Storage) => JSON.parse(storage.getItem(FLOW_STORAGE_KEY)!) as { state: { flows: Array<[string, { name: string }]>; activeFlowId: string | null }; version: number };

describe('FlowStore', () => {
  it('creates, stores and activates a flow that starts with one input node', () => {
    const { state, storage } = setup();
    const flow = state().createFlow('ws_1', 'Plan', 'doc_1');
    expect(flow.id).toMatch(/^flow-\d+-[0-9a-z]{5}$/);
    expect(flow.nodes).toEqual([{ id: 'start-node', type: 'input', position: { x: 100, y: 200 }, data: { label: 'Start' } }]);
    expect(state().activeFlowId).toBe(flow.id);
    const saved = stored(storage);
    expect(saved.version).toBe(1);
    expect(saved.state.activeFlowId).toBe(flow.id);
    expect(saved.state.flows.map(([id, f]) => [id, f.name])).toEqual([[flow.id, 'Plan']]);
  });

  it('writes the map as pairs and rebuilds it on reading', () => {
    const storage = new MemoryStorage();
    const first = setup(storage);
    const a = first.state().createFlow('ws_1', 'A');
    const b = first.state().createFlow('ws_2', 'B', 'doc_9');
    first.state().updateNodeData(a.id, 'start-node', { label: 'Go' });
    const second = setup(storage);
    expect(second.state().flows).toBeInstanceOf(Map);
    expect([...second.state().flows.keys()]).toEqual([a.id, b.id]);
    expect(second.state().getFlowById(a.id)!.nodes[0].data.label).toBe('Go');
    expect(second.state().activeFlowId).toBe(b.id);
    expect(second.state().getFlowsByWorkspace('ws_2').map((f) => f.id)).toEqual([b.id]);
    expect(second.state().getFlowsByDocument('doc_9').map((f) => f.id)).toEqual([b.id]);
  });

  it('merges updates, stamps updatedAt and ignores unknown ids', () => {
    const { state } = setup();
    const flow = state().createFlow('ws_1', 'A');
    state().updateFlow(flow.id, { name: 'Renamed' });
    const after = state().getFlowById(flow.id)!;
    expect(after.name).toBe('Renamed');
    expect(after.createdAt).toBe(flow.createdAt);
    expect(Date.parse(after.updatedAt)).toBeGreaterThan(Date.parse(flow.updatedAt));
    const before = state().flows;
    state().updateFlow('flow-missing', { name: 'x' });
    state().updateNodeData('flow-missing', 'start-node', { label: 'x' });
    state().updateNodeData(flow.id, 'no-such-node', { label: 'x' });
    expect(state().flows).toBe(before);
  });

  it('deleting the active flow clears the active id; another flow leaves it', () => {
    const { state } = setup();
    const a = state().createFlow('ws_1', 'A');
    const b = state().createFlow('ws_1', 'B');
    state().deleteFlow(a.id);
    expect(state().activeFlowId).toBe(b.id);
    state().deleteFlow(b.id);
    expect(state().activeFlowId).toBeNull();
    state().setActiveFlowId('flow-unknown');
    expect(state().activeFlowId).toBeNull();
  });

  it('clears all flows', () => {
    const { state, storage } = setup();
    state().createFlow('ws_1', 'A');
    state().clearAllFlows();
    expect(state().flows.size).toBe(0);
    expect(stored(storage).state.flows).toEqual([]);
  });

  it('keeps the stored copy when storage is full and reports it', () => {
    const { state, storage, onWriteFailure } = setup();
    const a = state().createFlow('ws_1', 'Kept');
    const before = storage.getItem(FLOW_STORAGE_KEY);
    storage.full = true;
    state().createFlow('ws_1', 'Only in memory');
    expect(onWriteFailure).toHaveBeenCalledWith(STORAGE_FULL_MESSAGE, expect.any(DOMException));
    expect(storage.getItem(FLOW_STORAGE_KEY)).toBe(before);
    expect(state().flows.size).toBe(2);
    storage.full = false;
    const reloaded = setup(storage);
    expect([...reloaded.state().flows.keys()]).toEqual([a.id]);
  });

  it.each([
    ['not JSON', '{"state": {"flows": [['],
    ['JSON without a state', '[1,2,3]'],
  ])('sets unreadable stored text aside (%s) and starts empty', (_name, text) => {
    const storage = new MemoryStorage();
    storage.setItem(FLOW_STORAGE_KEY, text);
    const { state } = setup(storage);
    expect(state().flows.size).toBe(0);
    const aside = storage.keys().filter((k) => k.startsWith(UNREADABLE_PREFIX));
    expect(aside).toHaveLength(1);
    expect(storage.getItem(aside[0])).toBe(text);
  });

  it('skips a bad flow instead of the store', () => {
    const storage = new MemoryStorage();
    const good = { id: 'flow-1-aaaaa', name: 'Good', workspaceId: 'ws_1', nodes: [{ id: 'n', type: 'text', position: { x: 1, y: 2 }, data: { label: 'x' } }], edges: [], createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' };
    const pairs = [['bad-1', null], ['bad-2', { id: 'x', nodes: 'nope' }], ['bad-3', { __proto__: { polluted: true } }], [good.id, good]];
    storage.setItem(FLOW_STORAGE_KEY, JSON.stringify({ state: { flows: pairs, activeFlowId: 'bad-1' }, version: 1 }));
    const { state } = setup(storage);
    expect([...state().flows.keys()]).toEqual([good.id]);
    expect(state().activeFlowId).toBeNull();
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it('two stores on one storage merge by flow id and updatedAt instead of erasing each other', () => {
    const storage = new MemoryStorage();
    const clock = steppingClock();
    const tabA = setup(storage, clock);
    const tabB = setup(storage, clock);
    const shared = tabA.state().createFlow('ws_1', 'Shared');
    tabB.store.mergeFromStorage(storage.getItem(FLOW_STORAGE_KEY), null);
    expect(tabB.state().getFlowById(shared.id)?.name).toBe('Shared');

    // Each tab adds its own flow; B also edits the shared one after A last did.
    let old = storage.getItem(FLOW_STORAGE_KEY);
    const fromA = tabA.state().createFlow('ws_1', 'From A');
    const eventForB = [storage.getItem(FLOW_STORAGE_KEY), old] as const;
    const fromB = tabB.state().createFlow('ws_1', 'From B');
    tabB.state().updateFlow(shared.id, { name: 'Shared, edited in B' });
    old = eventForB[0];
    tabB.store.mergeFromStorage(...eventForB);
    tabA.store.mergeFromStorage(storage.getItem(FLOW_STORAGE_KEY), old);

    for (const tab of [tabA, tabB]) {
      expect(new Set(tab.state().flows.keys())).toEqual(new Set([shared.id, fromA.id, fromB.id]));
      expect(tab.state().getFlowById(shared.id)!.name).toBe('Shared, edited in B');
    }
    expect(new Set(stored(storage).state.flows.map(([id]) => id))).toEqual(new Set([shared.id, fromA.id, fromB.id]));

    // A deletion in one tab reaches the other, which had not changed that flow.
    old = storage.getItem(FLOW_STORAGE_KEY);
    tabA.state().deleteFlow(fromB.id);
    tabB.store.mergeFromStorage(storage.getItem(FLOW_STORAGE_KEY), old);
    expect(tabB.state().getFlowById(fromB.id)).toBeUndefined();
  });

  it('an incoming copy that changes nothing here is not written back', () => {
    const storage = new MemoryStorage();
    const tabA = setup(storage);
    const tabB = setup(storage);
    tabA.state().createFlow('ws_1', 'A');
    const text = storage.getItem(FLOW_STORAGE_KEY);
    const write = vi.spyOn(storage, 'setItem');
    tabB.store.mergeFromStorage(text, null);
    expect(write).not.toHaveBeenCalled();
    expect(tabB.state().flows.size).toBe(1);
  });
});
