import type { CanvasEdge, CanvasNode } from '../model/types';

export type LayoutMode = 'manual' | 'tree' | 'radial' | 'force';

export const NODE_BOX = { width: 150, height: 50 } as const;
export const LAYOUT_SPACING = 150;

export interface ElkNode {
  id: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  layoutOptions?: Record<string, string>;
  children?: ElkNode[];
  edges?: ElkEdge[];
}

export interface ElkEdge {
  id: string;
  sources: string[];
  targets: string[];
}

/** Engine options per mode; an unknown mode lays out as a tree. */
export function layoutOptions(mode: string, spacing = LAYOUT_SPACING): Record<string, string> {
  const common = { 'elk.direction': 'DOWN', 'elk.spacing.nodeNode': String(spacing) };
  if (mode === 'radial') return { ...common, 'elk.algorithm': 'radial', 'elk.radial.radius': '200' };
  if (mode === 'force') return { ...common, 'elk.algorithm': 'force', 'elk.force.iterations': '300', 'elk.force.repulsion': '10' };
  return {
    ...common,
    'elk.algorithm': 'layered',
    'elk.layered.spacing.nodeNodeBetweenLayers': String(spacing * 1.5),
    'elk.layered.nodePlacement.strategy': 'NETWORK_SIMPLEX',
    'elk.layered.crossingMinimization.strategy': 'LAYER_SWEEP',
    'elk.hierarchyHandling': 'INCLUDE_CHILDREN',
  };
}

/**
 * The graph handed to the engine: every node a 150 × 50 box, groups as
 * compound nodes holding their members (so a group's members stay inside
 * it), and only edges whose two ends exist.
 */
export function buildElkGraph(nodes: readonly CanvasNode[], edges: readonly CanvasEdge[], mode: string, spacing = LAYOUT_SPACING): ElkNode {
  const ids = new Set(nodes.map((n) => n.id));
  const elkNodes = new Map<string, ElkNode>();
  for (const node of nodes) elkNodes.set(node.id, { id: node.id, width: NODE_BOX.width, height: NODE_BOX.height });
  const root: ElkNode = { id: '__root__', layoutOptions: layoutOptions(mode, spacing), children: [], edges: [] };
  for (const node of nodes) {
    const elk = elkNodes.get(node.id) as ElkNode;
    const parent = node.parentId && ids.has(node.parentId) ? elkNodes.get(node.parentId) : undefined;
    if (parent) {
      // A compound node takes its size from its members.
      delete parent.width;
      delete parent.height;
      parent.layoutOptions ??= { 'elk.padding': '[top=40,left=30,bottom=30,right=30]' };
      (parent.children ??= []).push(elk);
    } else {
      root.children?.push(elk);
    }
  }
  const seen = new Set<string>();
  // The radial algorithm refuses anything but a tree: it gets a spanning
  // forest (each node its first parent, no edge closing a cycle).
  const tree = mode === 'radial' ? spanningForest(edges, ids) : null;
  for (const edge of edges) {
    if (!ids.has(edge.source) || !ids.has(edge.target) || edge.source === edge.target) continue;
    if (tree && !tree.has(edge)) continue;
    const id = seen.has(edge.id) ? `${edge.id}#${seen.size}` : edge.id;
    seen.add(id);
    root.edges?.push({ id, sources: [edge.source], targets: [edge.target] });
  }
  return root;
}

function spanningForest(edges: readonly CanvasEdge[], ids: ReadonlySet<string>): Set<CanvasEdge> {
  const root = new Map<string, string>();
  const find = (id: string): string => {
    let r = id;
    while (root.has(r) && root.get(r) !== r) r = root.get(r) as string;
    return r;
  };
  const hasParent = new Set<string>();
  const kept = new Set<CanvasEdge>();
  for (const edge of edges) {
    if (!ids.has(edge.source) || !ids.has(edge.target) || edge.source === edge.target || hasParent.has(edge.target)) continue;
    const a = find(edge.source);
    const b = find(edge.target);
    if (a === b) continue;
    root.set(b, a);
    hasParent.add(edge.target);
    kept.add(edge);
  }
  return kept;
}

/**
 * Moves each node to the position the engine computed for it (relative to
 * its group, as the canvas keeps them); a missing coordinate keeps the old
 * one. Groups also take the size the engine gave them.
 */
export function applyLayout(nodes: readonly CanvasNode[], laidOut: ElkNode): CanvasNode[] {
  const found = new Map<string, ElkNode>();
  const stack: ElkNode[] = [...(laidOut.children ?? [])];
  while (stack.length > 0) {
    const elk = stack.pop() as ElkNode;
    found.set(elk.id, elk);
    if (elk.children) stack.push(...elk.children);
  }
  return nodes.map((node) => {
    const elk = found.get(node.id);
    if (!elk) return node;
    const x = typeof elk.x === 'number' && Number.isFinite(elk.x) ? elk.x : node.position.x;
    const y = typeof elk.y === 'number' && Number.isFinite(elk.y) ? elk.y : node.position.y;
    const next: CanvasNode = { ...node, position: { x, y } };
    if (node.type === 'milestone' && elk.children?.length && typeof elk.width === 'number' && typeof elk.height === 'number') {
      next.style = { ...node.style, width: elk.width, height: elk.height };
    }
    return next;
  });
}
