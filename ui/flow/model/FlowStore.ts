import { createStore, type StoreApi } from 'zustand/vanilla';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { newFlowId, systemClock, type Clock } from './ids';
import { readFlow } from './reader';
import type { Flow, FlowNode, FlowNodeData } from './types';

export const FLOW_STORAGE_KEY = 'kavrinel-flow-storage';
export const UNREADABLE_PREFIX = `${FLOW_STORAGE_KEY}-unreadable-`;
export const STORAGE_FULL_MESSAGE = 'Flows could not be saved: browser storage is full';

export interface FlowStoreState {
  flows: Map<string, Flow>;
  activeFlowId: string | null;
  createFlow(workspaceId: string, name: string, documentId?: string): Flow;
  updateFlow(id: string, partial: Partial<Omit<Flow, 'id' | 'createdAt'>>): void;
  deleteFlow(id: string): void;
  updateNodeData(flowId: string, nodeId: string, partial: FlowNodeData): void;
  getFlowById(id: string): Flow | undefined;
  getFlowsByWorkspace(workspaceId: string): Flow[];
  getFlowsByDocument(documentId: string): Flow[];
  setActiveFlowId(id: string | null): void;
  clearAllFlows(): void;
}

/** What the key holds: the map as a list of pairs. */
export interface PersistedFlows {
  flows: Array<[string, Flow]>;
  activeFlowId: string | null;
}

export interface FlowStoreDeps {
  storage: () => Storage | undefined;
  clock: Clock;
  /** Told with a message the user can read when a write was refused; the stored copy stays. */
  onWriteFailure: (message: string, error: unknown) => void;
}

export const START_NODE: Readonly<FlowNode> = Object.freeze({ id: 'start-node', type: 'input', position: { x: 100, y: 200 }, data: { label: 'Start' } });

function startNode(): FlowNode {
  return { ...START_NODE, position: { ...START_NODE.position }, data: { ...START_NODE.data } };
}

/** Flows of a stored value, each read alone: a bad one is skipped, the rest kept. */
export function readPersistedFlows(value: unknown): { flows: Map<string, Flow>; activeFlowId: string | null } {
  const flows = new Map<string, Flow>();
  const state = typeof value === 'object' && value !== null ? (value as { flows?: unknown; activeFlowId?: unknown }) : {};
  const list = Array.isArray(state.flows) ? state.flows : [];
  for (const pair of list) {
    const raw = Array.isArray(pair) ? pair[1] : pair;
    const flow = readFlow(raw);
    if (flow && !flows.has(flow.id)) flows.set(flow.id, flow);
  }
  const active = typeof state.activeFlowId === 'string' && flows.has(state.activeFlowId) ? state.activeFlowId : null;
  return { flows, activeFlowId: active };
}

const stamp = (iso: string): number => {
  const ms = Date.parse(iso);
  return Number.isFinite(ms) ? ms : 0;
};

/**
 * Another tab wrote the key: every flow is kept in the newer of the two copies
 * (by `updatedAt`). A flow this tab has and the other tab's new text lacks was
 * deleted there only if the other tab's previous text had it, and this tab has
 * not changed it since; otherwise it is this tab's own new flow and stays.
 */
export function mergeFlows(local: Map<string, Flow>, incoming: Map<string, Flow>, previous: Map<string, Flow>): { flows: Map<string, Flow>; localOnly: boolean } {
  const flows = new Map<string, Flow>();
  let localOnly = false;
  for (const [id, theirs] of incoming) {
    const ours = local.get(id);
    if (ours && stamp(ours.updatedAt) > stamp(theirs.updatedAt)) {
      flows.set(id, ours);
      localOnly = true;
    } else flows.set(id, theirs);
  }
  for (const [id, ours] of local) {
    if (flows.has(id)) continue;
    const before = previous.get(id);
    const deletedThere = before !== undefined && stamp(ours.updatedAt) <= stamp(before.updatedAt);
    if (!deletedThere) {
      flows.set(id, ours);
      localOnly = true;
    }
  }
  return { flows, localOnly };
}

interface Adapter extends PersistStorage<PersistedFlows> {
  /** While set, writes are skipped: the state being set is what the key already holds. */
  quiet: boolean;
}

function flowStorage(deps: FlowStoreDeps): Adapter {
  const adapter: Adapter = {
    quiet: false,
    getItem(name) {
      let raw: string | null | undefined;
      try {
        raw = deps.storage()?.getItem(name);
      } catch {
        return null;
      }
      if (!raw) return null;
      try {
        const parsed = JSON.parse(raw) as unknown;
        if (typeof parsed !== 'object' || parsed === null || typeof (parsed as { state?: unknown }).state !== 'object') throw new TypeError('not a stored state');
        return parsed as StorageValue<PersistedFlows>;
      } catch {
        // Kept aside rather than overwritten by the next save: the user's flows may still be in it.
        const aside = `${UNREADABLE_PREFIX}${deps.clock.now()}`;
        try {
          deps.storage()?.setItem(aside, raw);
          console.warn(`⚠️ [FlowStore] Unreadable stored flows kept under ${aside}`);
        } catch (error) {
          console.error('❌ [FlowStore] Unreadable stored flows could not be kept aside:', error);
        }
        return null;
      }
    },
    setItem(name, value) {
      if (adapter.quiet) return;
      try {
        deps.storage()?.setItem(name, JSON.stringify(value));
      } catch (error) {
        // The copy already stored stays as it is; the newer state lives in memory until a write succeeds.
        deps.onWriteFailure(STORAGE_FULL_MESSAGE, error);
      }
    },
    removeItem(name) {
      try {
        deps.storage()?.removeItem(name);
      } catch {
        // Nothing stored could be lost.
      }
    },
  };
  return adapter;
}

export type FlowStoreApi = StoreApi<FlowStoreState> & {
  /** Merges the text another tab wrote to the key (the `storage` event's new and old values). */
  mergeFromStorage(newValue: string | null, oldValue: string | null): void;
};

function parseStored(text: string | null): Map<string, Flow> {
  if (!text) return new Map();
  try {
    return readPersistedFlows((JSON.parse(text) as { state?: unknown }).state).flows;
  } catch {
    return new Map();
  }
}

export function createFlowStore(partialDeps: Partial<FlowStoreDeps> = {}): FlowStoreApi {
  const deps: FlowStoreDeps = {
    storage: () => (typeof localStorage === 'undefined' ? undefined : localStorage),
    clock: systemClock,
    onWriteFailure: (message, error) => console.error(`❌ [FlowStore] ${message}`, error),
    ...partialDeps,
  };
  const adapter = flowStorage(deps);
  const iso = () => new Date(deps.clock.now()).toISOString();

  const store = createStore<FlowStoreState>()(
    persist(
      (set, get) => {
        const change = (id: string, edit: (flow: Flow) => Flow) =>
          set((state) => {
            const flow = state.flows.get(id);
            if (!flow) return state;
            const flows = new Map(state.flows);
            flows.set(id, { ...edit(flow), id, updatedAt: iso() });
            return { flows };
          });
        return {
          flows: new Map(),
          activeFlowId: null,
          createFlow(workspaceId, name, documentId) {
            const now = iso();
            const flow: Flow = {
              id: newFlowId(deps.clock, (id) => get().flows.has(id)),
              name,
              workspaceId,
              ...(documentId && { documentId }),
              nodes: [startNode()],
              edges: [],
              createdAt: now,
              updatedAt: now,
            };
            set((state) => ({ flows: new Map(state.flows).set(flow.id, flow), activeFlowId: flow.id }));
            return flow;
          },
          updateFlow(id, partial) {
            change(id, (flow) => ({ ...flow, ...partial, createdAt: flow.createdAt }));
          },
          deleteFlow(id) {
            set((state) => {
              if (!state.flows.has(id)) return state;
              const flows = new Map(state.flows);
              flows.delete(id);
              return { flows, activeFlowId: state.activeFlowId === id ? null : state.activeFlowId };
            });
          },
          updateNodeData(flowId, nodeId, partial) {
            const flow = get().flows.get(flowId);
            if (!flow || !flow.nodes.some((n) => n.id === nodeId)) return;
            change(flowId, (f) => ({ ...f, nodes: f.nodes.map((n) => (n.id === nodeId ? { ...n, data: { ...n.data, ...partial } } : n)) }));
          },
          getFlowById: (id) => get().flows.get(id),
          getFlowsByWorkspace: (workspaceId) => [...get().flows.values()].filter((f) => f.workspaceId === workspaceId),
          getFlowsByDocument: (documentId) => [...get().flows.values()].filter((f) => f.documentId === documentId),
          setActiveFlowId(id) {
            set({ activeFlowId: id !== null && get().flows.has(id) ? id : null });
          },
          clearAllFlows() {
            set({ flows: new Map(), activeFlowId: null });
          },
        };
      },
      {
        name: FLOW_STORAGE_KEY,
        version: 1,
        storage: adapter,
        partialize: (state) => ({ flows: [...state.flows.entries()], activeFlowId: state.activeFlowId }),
        merge: (persisted, current) => ({ ...current, ...readPersistedFlows(persisted) }),
      },
    ),
  );

  const mergeFromStorage = (newValue: string | null, oldValue: string | null) => {
    const incoming = parseStored(newValue);
    const { flows, localOnly } = mergeFlows(store.getState().flows, incoming, parseStored(oldValue));
    const active = store.getState().activeFlowId;
    adapter.quiet = !localOnly;
    try {
      store.setState({ flows, activeFlowId: active !== null && flows.has(active) ? active : null });
    } finally {
      adapter.quiet = false;
    }
  };
  return Object.assign(store, { mergeFromStorage });
}

/** Follows the key in other tabs; returns the unsubscribe. */
export function followOtherTabs(store: FlowStoreApi, target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key !== FLOW_STORAGE_KEY) return;
    store.mergeFromStorage(event.newValue, event.oldValue);
  };
  target.addEventListener('storage', onStorage);
  return () => target.removeEventListener('storage', onStorage);
}

let shared: FlowStoreApi | null = null;
const failureListeners = new Set<(message: string) => void>();

/** Subscribes to refused writes of the page's store (the studio shows the message). */
export function onFlowStorageFailure(listener: (message: string) => void): () => void {
  failureListeners.add(listener);
  return () => failureListeners.delete(listener);
}

/** The page's one flow store, created on first use and kept in step with other tabs. */
export function flowStore(): FlowStoreApi {
  if (!shared) {
    shared = createFlowStore({
      onWriteFailure: (message, error) => {
        console.error(`❌ [FlowStore] ${message}`, error);
        failureListeners.forEach((listener) => listener(message));
      },
    });
    if (typeof window !== 'undefined') followOtherTabs(shared);
  }
  return shared;
}
