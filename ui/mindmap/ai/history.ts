// Undo for the assistant's edits. An entry keeps the change itself (records added,
// records removed, data fields changed, the title), not copies of the whole map,
// so undoing it reverts that change alone and leaves later manual work in place.

import { randomBase36 } from '../model/ids';
import type { CanvasEdge, CanvasNode, CanvasNodeData } from '../model/types';
import type { LiveMap } from '../studio/StudioContext';

export interface FieldChange {
  id: string;
  before: Partial<CanvasNodeData>;
  after: Partial<CanvasNodeData>;
}

export interface MapChange {
  added: { nodes: CanvasNode[]; edges: CanvasEdge[] };
  removed: { nodes: CanvasNode[]; edges: CanvasEdge[] };
  changed: FieldChange[];
  title?: { before: string; after: string };
}

export interface HistoryEntry {
  id: string;
  timestamp: number;
  action: string;
  description: string;
  change: MapChange;
  affectedNodeIds: string[];
}

export const HISTORY_LIMIT = 20;

export const emptyChange = (): MapChange => ({ added: { nodes: [], edges: [] }, removed: { nodes: [], edges: [] }, changed: [] });

/** Applies a change forwards (redo, or the first time) to the map as it is now. */
export function applyChange(map: LiveMap, change: MapChange): LiveMap {
  return transform(map, change.removed, change.added, change.changed.map((c) => ({ id: c.id, from: c.before, to: c.after })), change.title?.after);
}

/** Reverts a change on the map as it is now; what happened since stays. */
export function revertChange(map: LiveMap, change: MapChange): LiveMap {
  return transform(map, change.added, change.removed, change.changed.map((c) => ({ id: c.id, from: c.after, to: c.before })), change.title?.before);
}

function transform(map: LiveMap, drop: MapChange['added'], put: MapChange['added'], fields: Array<{ id: string; from: Partial<CanvasNodeData>; to: Partial<CanvasNodeData> }>, title: string | undefined): LiveMap {
  const dropNodes = new Set(drop.nodes.map((n) => n.id));
  const dropEdges = new Set(drop.edges.map((e) => e.id));
  const byField = new Map(fields.map((f) => [f.id, f]));
  let nodes = map.nodes;
  if (dropNodes.size > 0 || byField.size > 0) {
    nodes = [];
    for (const node of map.nodes) {
      if (dropNodes.has(node.id)) continue;
      const f = byField.get(node.id);
      nodes.push(f ? { ...node, data: withFields(node.data, f.from, f.to) } : node);
    }
  }
  if (put.nodes.length > 0) {
    const present = new Set(nodes.map((n) => n.id));
    nodes = [...nodes, ...put.nodes.filter((n) => !present.has(n.id))];
  }
  const alive = new Set(nodes.map((n) => n.id));
  let edges = map.edges;
  if (dropEdges.size > 0 || dropNodes.size > 0) edges = edges.filter((e) => !dropEdges.has(e.id) && alive.has(e.source) && alive.has(e.target));
  if (put.edges.length > 0) {
    const present = new Set(edges.map((e) => e.id));
    edges = [...edges, ...put.edges.filter((e) => !present.has(e.id) && alive.has(e.source) && alive.has(e.target))];
  }
  return { title: title ?? map.title, nodes, edges };
}

// A field the user changed again since is theirs: only fields still holding the value this change left are put back.
function withFields(data: CanvasNodeData, from: Partial<CanvasNodeData>, to: Partial<CanvasNodeData>): CanvasNodeData {
  const out: CanvasNodeData = { ...data };
  for (const key of Object.keys(to) as Array<keyof CanvasNodeData>) {
    if (data[key] !== from[key]) continue;
    if (to[key] === undefined) delete out[key];
    else (out as Record<string, unknown>)[key] = to[key];
  }
  return out;
}

export class MindmapHistory {
  private undoStack: HistoryEntry[] = [];
  private redoStack: HistoryEntry[] = [];
  private readonly listeners = new Set<() => void>();

  record(action: string, description: string, change: MapChange, affectedNodeIds: string[] = []): HistoryEntry {
    const entry: HistoryEntry = { id: `history-${Date.now()}-${randomBase36(9)}`, timestamp: Date.now(), action, description, change, affectedNodeIds };
    this.undoStack.push(entry);
    if (this.undoStack.length > HISTORY_LIMIT) this.undoStack.shift();
    this.redoStack = [];
    this.emit();
    return entry;
  }

  canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  /** The entry undone, whose change the caller reverts on the live map; null with nothing to undo. */
  undo(): HistoryEntry | null {
    const entry = this.undoStack.pop() ?? null;
    if (entry) this.redoStack.push(entry);
    this.emit();
    return entry;
  }

  redo(): HistoryEntry | null {
    const entry = this.redoStack.pop() ?? null;
    if (entry) this.undoStack.push(entry);
    this.emit();
    return entry;
  }

  size(): { undo: number; redo: number } {
    return { undo: this.undoStack.length, redo: this.redoStack.length };
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emit() {
    for (const l of this.listeners) l();
  }
}
