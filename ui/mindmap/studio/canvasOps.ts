import { canvasIds, type IdFactory } from '../model/ids';
import type { CanvasEdge, CanvasEdgeType, CanvasNode } from '../model/types';

export type EdgeStyleName = 'solid' | 'dashed' | 'dotted';
export const EDGE_COLOR = '#64748b';
const DASH: Record<EdgeStyleName, string | undefined> = { solid: undefined, dashed: '5,5', dotted: '2,2' };
export const DEFAULT_SIZE = { width: 150, height: 50 } as const;

export interface EdgeDefaults {
  type: CanvasEdgeType;
  style: EdgeStyleName;
}

/** The look every edge the studio draws gets. */
export function styledEdge(edge: CanvasEdge, defaults: EdgeDefaults): CanvasEdge {
  const dash = DASH[defaults.style];
  return {
    ...edge,
    type: defaults.type,
    markerEnd: { type: 'arrowclosed', color: EDGE_COLOR },
    style: { stroke: EDGE_COLOR, strokeWidth: 2, ...(dash && { strokeDasharray: dash }) },
  };
}

/** A child at distance 220 from its parent, at n × 45° for its n-th child (clockwise on screen). */
export function addChild(nodes: CanvasNode[], edges: CanvasEdge[], parentId: string, defaults: EdgeDefaults, ids: IdFactory = canvasIds) {
  const parent = nodes.find((n) => n.id === parentId);
  if (!parent) return { nodes, edges };
  const n = edges.filter((e) => e.source === parentId).length;
  const angle = (n * 45 * Math.PI) / 180;
  const taken = new Set(nodes.map((node) => node.id));
  const id = ids.nextRandom('node', (candidate) => taken.has(candidate));
  const child: CanvasNode = {
    id,
    type: 'mindNode',
    position: { x: parent.position.x + 220 * Math.cos(angle), y: parent.position.y + 220 * Math.sin(angle) },
    data: { label: `New Child ${n + 1}` },
    ...(parent.parentId && { parentId: parent.parentId, extent: 'parent' as const, expandParent: true }),
  };
  const edge = styledEdge({ id: `edge-${parentId}-${id}`, source: parentId, target: id, sourceHandle: 'source-bottom', targetHandle: 'target-top', animated: false }, defaults);
  return { nodes: [...nodes, child], edges: [...edges, edge] };
}

/** Removes a node and every edge touching it; a group goes with everything nested in it. */
export function deleteNodes(nodes: CanvasNode[], edges: CanvasEdge[], rootIds: readonly string[]) {
  const gone = new Set(rootIds);
  // Nested members at any depth: walk until no more children are found.
  let grew = true;
  while (grew) {
    grew = false;
    for (const node of nodes) {
      if (!gone.has(node.id) && node.parentId && gone.has(node.parentId)) {
        gone.add(node.id);
        grew = true;
      }
    }
  }
  return {
    nodes: nodes
      .filter((n) => !gone.has(n.id))
      .map((n) => (n.data.groupedNodeIds?.some((id) => gone.has(id)) ? { ...n, data: { ...n.data, groupedNodeIds: n.data.groupedNodeIds.filter((id) => !gone.has(id)) } } : n)),
    edges: edges.filter((e) => !gone.has(e.source) && !gone.has(e.target)),
  };
}

function depthOf(node: CanvasNode, byId: Map<string, CanvasNode>): number {
  let depth = 0;
  const seen = new Set([node.id]);
  for (let p = node.parentId ? byId.get(node.parentId) : undefined; p && !seen.has(p.id); p = p.parentId ? byId.get(p.parentId) : undefined) {
    seen.add(p.id);
    depth += 1;
  }
  return depth;
}

function absolutePosition(node: CanvasNode, byId: Map<string, CanvasNode>): { x: number; y: number } {
  let { x, y } = node.position;
  const seen = new Set([node.id]);
  for (let p = node.parentId ? byId.get(node.parentId) : undefined; p && !seen.has(p.id); p = p.parentId ? byId.get(p.parentId) : undefined) {
    seen.add(p.id);
    x += p.position.x;
    y += p.position.y;
  }
  return { x, y };
}

export type GroupResult = { ok: true; nodes: CanvasNode[]; groupId: string } | { ok: false; message: string };

export const GROUP_MESSAGE = 'Please select at least 2 nodes/milestones to create a milestone';

/**
 * Puts the selected nodes (and everything nested in selected groups) into a
 * new group framing them with 30 px to spare; members keep their place on
 * screen and move with the group from then on.
 */
export function groupNodes(nodes: CanvasNode[], selectedIds: readonly string[], ids: IdFactory = canvasIds): GroupResult {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const selected = selectedIds.map((id) => byId.get(id)).filter((n): n is CanvasNode => n !== undefined);
  if (selected.length < 2) return { ok: false, message: GROUP_MESSAGE };
  const members = new Set(selected.map((n) => n.id));
  let grew = true;
  while (grew) {
    grew = false;
    for (const node of nodes) {
      if (!members.has(node.id) && node.parentId && members.has(node.parentId)) {
        members.add(node.id);
        grew = true;
      }
    }
  }
  const boxes = [...members].map((id) => {
    const node = byId.get(id) as CanvasNode;
    const at = absolutePosition(node, byId);
    return { ...at, width: node.style?.width ?? DEFAULT_SIZE.width, height: node.style?.height ?? DEFAULT_SIZE.height };
  });
  const left = Math.min(...boxes.map((b) => b.x)) - 30;
  const top = Math.min(...boxes.map((b) => b.y)) - 30;
  const right = Math.max(...boxes.map((b) => b.x + b.width)) + 30;
  const bottom = Math.max(...boxes.map((b) => b.y + b.height)) + 30;
  const selectedMilestoneDepth = Math.max(0, ...selected.filter((n) => n.type === 'milestone').map((n) => depthOf(n, byId)));
  const milestones = nodes.filter((n) => n.type === 'milestone').length;
  const taken = new Set(nodes.map((n) => n.id));
  const groupId = ids.next('milestone', (id) => taken.has(id));
  const group: CanvasNode = {
    id: groupId,
    type: 'milestone',
    position: { x: left, y: top },
    data: { label: `Milestone ${milestones + 1}`, groupedNodeIds: [...members] },
    style: { width: right - left, height: bottom - top },
    zIndex: -(selectedMilestoneDepth + 2),
  };
  // Only the selected nodes move into the new group; what is nested in a
  // selected group stays in it, relative to it, and so keeps its place.
  const direct = new Set(selected.map((n) => n.id));
  const out = nodes.map((node) => {
    if (!direct.has(node.id)) return node;
    const at = absolutePosition(node, byId);
    const moved: CanvasNode = { ...node, parentId: groupId, extent: 'parent', expandParent: true, position: { x: at.x - left, y: at.y - top } };
    if (node.type === 'milestone') moved.zIndex = -(depthOf(node, byId) + 1 + 2);
    return moved;
  });
  // Containers before contents.
  return { ok: true, nodes: [group, ...out], groupId };
}

/** Adds a user-drawn edge unless one with the same ends and points exists. */
export function connect(edges: CanvasEdge[], connection: { source: string; target: string; sourceHandle?: string | null; targetHandle?: string | null }, defaults: EdgeDefaults): CanvasEdge[] {
  const sourceHandle = connection.sourceHandle ?? undefined;
  const targetHandle = connection.targetHandle ?? undefined;
  const exists = edges.some((e) => e.source === connection.source && e.target === connection.target && (e.sourceHandle ?? undefined) === sourceHandle && (e.targetHandle ?? undefined) === targetHandle);
  if (exists) return edges;
  let id = `edge-${connection.source}-${connection.target}`;
  const ids = new Set(edges.map((e) => e.id));
  for (let n = 2; ids.has(id); n++) id = `edge-${connection.source}-${connection.target}-${n}`;
  return [...edges, styledEdge({ id, source: connection.source, target: connection.target, sourceHandle, targetHandle, animated: false }, defaults)];
}
