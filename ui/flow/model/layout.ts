import dagre from '@dagrejs/dagre';
import type { FlowEdge, FlowNode } from './types';

export type LayoutDirection = 'TB' | 'LR';

export const LAYOUT_SPACING = { nodesep: 100, ranksep: 120, marginx: 60, marginy: 60 } as const;

const BOXES: Record<string, { width: number; height: number }> = {};
const box = (width: number, height: number, kinds: string[]) => kinds.forEach((kind) => (BOXES[kind] = { width, height }));
box(320, 200, ['frame', 'layerGroup']);
box(300, 220, ['timeline']);
box(280, 180, ['code']);
box(300, 160, ['pipeline']);
box(260, 120, ['quote', 'note']);
box(280, 160, ['table', 'math']);
box(240, 70, ['header']);
box(220, 80, ['bubble', 'text']);
box(220, 90, ['task', 'statusBadge', 'progress']);
box(240, 120, ['component', 'service', 'store', 'database', 'api', 'cloud']);
box(180, 70, ['input', 'output', 'decision']);
box(240, 100, ['milestone', 'feature']);
export const DEFAULT_BOX = { width: 220, height: 80 } as const;

/** The box the layout reserves for a node: a group at its real size, every other node by kind. */
export function layoutBox(node: FlowNode): { width: number; height: number } {
  if (node.type === 'group' && node.style?.width && node.style?.height) return { width: node.style.width, height: node.style.height };
  return BOXES[node.type] ?? DEFAULT_BOX;
}

/**
 * Places the top-level nodes with the directed-graph layout; children keep
 * their places inside their groups. Edges from or to a child count for its
 * group; edges whose ends are missing are left out (the engine would invent
 * size-less nodes for them and place everything at NaN).
 */
export function layoutFlow(nodes: readonly FlowNode[], edges: readonly FlowEdge[], direction: LayoutDirection = 'TB'): FlowNode[] {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const topOf = (id: string): string | undefined => {
    let node = byId.get(id);
    const seen = new Set<string>();
    while (node?.parentId && byId.has(node.parentId) && !seen.has(node.id)) {
      seen.add(node.id);
      node = byId.get(node.parentId);
    }
    return node?.id;
  };
  const graph = new dagre.graphlib.Graph({ multigraph: false });
  graph.setGraph({ rankdir: direction, ...LAYOUT_SPACING });
  graph.setDefaultEdgeLabel(() => ({}));
  const top = nodes.filter((n) => !n.parentId || !byId.has(n.parentId));
  for (const node of top) graph.setNode(node.id, { ...layoutBox(node) });
  for (const edge of edges) {
    const source = topOf(edge.source);
    const target = topOf(edge.target);
    if (!source || !target || source === target) continue;
    graph.setEdge(source, target);
  }
  dagre.layout(graph);
  return nodes.map((node) => {
    if (!graph.hasNode(node.id)) return node;
    const placed = graph.node(node.id);
    if (!Number.isFinite(placed.x) || !Number.isFinite(placed.y)) return node;
    const { width, height } = layoutBox(node);
    return { ...node, position: { x: placed.x - width / 2, y: placed.y - height / 2 } };
  });
}
