// How a map is described to the model: the snapshot handed to each operation and
// the plain-text views of it that prompts embed. Everything here is linear in the
// map's size (edges are indexed once per call), so a 2,000-node map costs about
// as much as serialising it.

import type { CanvasEdge, CanvasNode } from '../model/types';

export interface SnapshotNode {
  id: string;
  label: string;
  description: string;
  level: number;
}

export interface MapSnapshot {
  title: string;
  nodes: SnapshotNode[];
  edges: Array<{ source: string; target: string }>;
}

/** The map as the operations see it, taken from the canvas at the moment of the call. */
export function snapshotOf(title: string, nodes: readonly CanvasNode[], edges: readonly CanvasEdge[]): MapSnapshot {
  return {
    title,
    nodes: nodes.map((n) => ({ id: n.id, label: labelOf(n), description: typeof n.data.description === 'string' ? n.data.description : '', level: 0 })),
    edges: edges.map((e) => ({ source: e.source, target: e.target })),
  };
}

/** The text a node shows: its label, or the title of an icon card. */
export function labelOf(node: CanvasNode): string {
  const d = node.data;
  if (typeof d.label === 'string') return d.label;
  if (typeof d.title === 'string') return d.title;
  return '';
}

/** Edges indexed both ways; "first edge targeting" keeps the order the map lists them in. */
export class MapIndex {
  readonly byId = new Map<string, SnapshotNode>();
  readonly children = new Map<string, string[]>();
  readonly firstParent = new Map<string, string>();

  constructor(readonly map: MapSnapshot) {
    for (const node of map.nodes) if (!this.byId.has(node.id)) this.byId.set(node.id, node);
    for (const edge of map.edges) {
      let list = this.children.get(edge.source);
      if (!list) this.children.set(edge.source, (list = []));
      list.push(edge.target);
      if (!this.firstParent.has(edge.target)) this.firstParent.set(edge.target, edge.source);
    }
  }

  roots(): SnapshotNode[] {
    const targets = new Set(this.map.edges.map((e) => e.target));
    return this.map.nodes.filter((n) => !targets.has(n.id));
  }

  /** Labels from the top root down to the node's parent; a cycle ends the walk. */
  ancestorPath(nodeId: string): string[] {
    const path: string[] = [];
    const seen = new Set([nodeId]);
    for (let p = this.firstParent.get(nodeId); p !== undefined && !seen.has(p); p = this.firstParent.get(p)) {
      seen.add(p);
      const node = this.byId.get(p);
      if (node) path.push(node.label);
    }
    return path.reverse();
  }

  /** Labels of the other targets of the source of the node's first incoming edge. */
  siblings(nodeId: string): string[] {
    const parent = this.firstParent.get(nodeId);
    if (parent === undefined) return [];
    const out: string[] = [];
    for (const id of this.children.get(parent) ?? []) {
      if (id === nodeId) continue;
      const node = this.byId.get(id);
      if (node) out.push(node.label);
    }
    return out;
  }

  private structure: string | null = null;

  /** One line per node reachable from a root, depth first, two spaces per level (computed once per index). */
  structureDescription(): string {
    if (this.structure !== null) return this.structure;
    const lines: string[] = [];
    const visited = new Set<string>();
    const visit = (id: string, depth: number) => {
      if (visited.has(id)) return;
      visited.add(id);
      const node = this.byId.get(id);
      if (!node) return;
      lines.push(`${'  '.repeat(depth)}- ${node.label}${node.description ? ` (${shorten(node.description, 50)})` : ''}`);
      for (const child of this.children.get(id) ?? []) visit(child, depth + 1);
    };
    for (const root of this.roots()) visit(root.id, 0);
    this.structure = lines.join('\n');
    return this.structure;
  }
}

export function shorten(text: string, max: number): string {
  return text.length > max ? `${text.slice(0, max)}...` : text;
}

/** Counts the studio reports on (audit, reorganise). */
export function structureCounts(map: Pick<MapSnapshot, 'nodes' | 'edges'>) {
  const outgoing = new Map<string, number>();
  const incoming = new Map<string, number>();
  for (const e of map.edges) {
    outgoing.set(e.source, (outgoing.get(e.source) ?? 0) + 1);
    incoming.set(e.target, (incoming.get(e.target) ?? 0) + 1);
  }
  let orphans = 0;
  let overloaded = 0;
  let leaves = 0;
  let roots = 0;
  let chains = 0;
  for (const n of map.nodes) {
    const out = outgoing.get(n.id) ?? 0;
    const inc = incoming.get(n.id) ?? 0;
    if (out === 0 && inc === 0) orphans++;
    if (out > 10) overloaded++;
    if (out === 0 && inc > 0) leaves++;
    if (inc === 0) roots++;
    if (out === 1 && inc === 1) chains++;
  }
  return { orphans, overloaded, leaves, roots, chains };
}
