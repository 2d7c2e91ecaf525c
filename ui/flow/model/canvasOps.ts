import { uniqueId } from './ids';
import type { FlowEdge, FlowNode, Point } from './types';

/**
 * Selection operations of the canvas on plain records. Child nodes hold
 * positions relative to their group, so every rule that compares or moves
 * nodes across groups works on absolute positions.
 */

export const PASTE_OFFSET = 50;
export const GROUP_PADDING = 30;
export const DEFAULT_NODE_SIZE = { width: 150, height: 60 } as const;

type ById = ReadonlyMap<string, FlowNode>;
const index = (nodes: readonly FlowNode[]): Map<string, FlowNode> => new Map(nodes.map((n) => [n.id, n]));

/** Position on the canvas: the node's own plus each enclosing group's. */
export function absolutePosition(node: FlowNode, byId: ById): Point {
  let x = node.position.x;
  let y = node.position.y;
  const seen = new Set([node.id]);
  let parent = node.parentId ? byId.get(node.parentId) : undefined;
  while (parent && !seen.has(parent.id)) {
    seen.add(parent.id);
    x += parent.position.x;
    y += parent.position.y;
    parent = parent.parentId ? byId.get(parent.parentId) : undefined;
  }
  return { x, y };
}

export function nodeSize(node: FlowNode & { measured?: { width?: number; height?: number } }): { width: number; height: number } {
  return {
    width: node.style?.width ?? node.measured?.width ?? DEFAULT_NODE_SIZE.width,
    height: node.style?.height ?? node.measured?.height ?? DEFAULT_NODE_SIZE.height,
  };
}

/** Parents before their children, as the canvas requires; otherwise the order is kept. */
export function parentsFirst(nodes: readonly FlowNode[]): FlowNode[] {
  const byId = index(nodes);
  const placed = new Set<string>();
  const out: FlowNode[] = [];
  const visit = (node: FlowNode, trail: Set<string>) => {
    if (placed.has(node.id)) return;
    const parent = node.parentId ? byId.get(node.parentId) : undefined;
    if (parent && !trail.has(parent.id)) visit(parent, new Set(trail).add(node.id));
    if (!placed.has(node.id)) {
      placed.add(node.id);
      out.push(node);
    }
  };
  for (const node of nodes) visit(node, new Set([node.id]));
  return out;
}

export interface Clipboard {
  nodes: FlowNode[];
  edges: FlowEdge[];
}

export function copySelection(nodes: readonly FlowNode[], edges: readonly FlowEdge[]): Clipboard {
  return { nodes: nodes.filter((n) => n.selected).map((n) => structuredClone(n)), edges: edges.filter((e) => e.selected).map((e) => structuredClone(e)) };
}

/**
 * The copied nodes again, offset by 50 from the originals, with fresh ids
 * `<id>-copy-<ms>`, selected while everything else is deselected. A copied
 * group's copied children move with it into the new group.
 */
export function pasteClipboard(nodes: readonly FlowNode[], edges: readonly FlowEdge[], clip: Clipboard, now: number): { nodes: FlowNode[]; edges: FlowEdge[] } {
  if (clip.nodes.length === 0) return { nodes: [...nodes], edges: [...edges] };
  const taken = new Set(nodes.map((n) => n.id));
  const current = index(nodes);
  const copied = index(clip.nodes);
  const newIds = new Map<string, string>();
  for (const node of clip.nodes) {
    const id = uniqueId(`${node.id}-copy-${now}`, (candidate) => taken.has(candidate));
    taken.add(id);
    newIds.set(node.id, id);
  }
  const pasted: FlowNode[] = parentsFirst(clip.nodes).map((node) => {
    const copy: FlowNode = { ...structuredClone(node), id: newIds.get(node.id)!, selected: true };
    if (node.parentId && copied.has(node.parentId)) {
      copy.parentId = newIds.get(node.parentId);
      return copy;
    }
    const offset = (p: Point): Point => ({ x: p.x + PASTE_OFFSET, y: p.y + PASTE_OFFSET });
    if (node.parentId && current.has(node.parentId)) {
      copy.position = offset(node.position);
      return copy;
    }
    // The group it sat in is gone: the copy stands alone where the original was drawn.
    const parent = node.parentId ? copied.get(node.parentId) ?? current.get(node.parentId) : undefined;
    copy.position = offset(parent ? absolutePosition(node, new Map([...copied, ...current])) : node.position);
    delete copy.parentId;
    delete copy.extent;
    return copy;
  });
  return {
    nodes: [...nodes.map((n) => (n.selected ? { ...n, selected: false } : n)), ...pasted],
    edges: edges.map((e) => (e.selected ? { ...e, selected: false } : e)),
  };
}

/**
 * Removes the selected nodes and edges and every edge touching a removed
 * node. Children of a removed group stay, at the place they were drawn, in
 * the nearest enclosing group that remains.
 */
export function deleteSelection(nodes: readonly FlowNode[], edges: readonly FlowEdge[]): { nodes: FlowNode[]; edges: FlowEdge[] } {
  const gone = new Set(nodes.filter((n) => n.selected).map((n) => n.id));
  return removeNodes(nodes, edges.filter((e) => !e.selected), gone);
}

export function removeNodes(nodes: readonly FlowNode[], edges: readonly FlowEdge[], gone: ReadonlySet<string>): { nodes: FlowNode[]; edges: FlowEdge[] } {
  const byId = index(nodes);
  const kept: FlowNode[] = [];
  for (const node of nodes) {
    if (gone.has(node.id)) continue;
    if (!node.parentId || !gone.has(node.parentId)) {
      kept.push(node);
      continue;
    }
    let parent = byId.get(node.parentId);
    const seen = new Set<string>();
    while (parent && gone.has(parent.id) && !seen.has(parent.id)) {
      seen.add(parent.id);
      parent = parent.parentId ? byId.get(parent.parentId) : undefined;
    }
    const absolute = absolutePosition(node, byId);
    const released: FlowNode = { ...node };
    if (parent) {
      const origin = absolutePosition(parent, byId);
      released.parentId = parent.id;
      released.position = { x: absolute.x - origin.x, y: absolute.y - origin.y };
    } else {
      delete released.parentId;
      delete released.extent;
      released.position = absolute;
    }
    kept.push(released);
  }
  return { nodes: kept, edges: edges.filter((e) => !gone.has(e.source) && !gone.has(e.target)) };
}

export function selectAll(nodes: readonly FlowNode[], edges: readonly FlowEdge[]) {
  return { nodes: nodes.map((n) => ({ ...n, selected: true })), edges: edges.map((e) => ({ ...e, selected: true })) };
}

export function deselectAll(nodes: readonly FlowNode[], edges: readonly FlowEdge[]) {
  return { nodes: nodes.map((n) => (n.selected ? { ...n, selected: false } : n)), edges: edges.map((e) => (e.selected ? { ...e, selected: false } : e)) };
}

export const GROUP_TOO_SMALL = '📦 Select at least 2 nodes to group';

export type GroupResult = { ok: true; nodes: FlowNode[]; groupId: string } | { ok: false; message: string };

/**
 * Puts the selected nodes in a new group around them (their box widened by
 * 30 on every side). A selected node inside another selected node moves with
 * its group; when all members sat in one group, the new group is nested there.
 */
export function groupSelection(nodes: readonly FlowNode[], groupId: string): GroupResult {
  const byId = index(nodes);
  const selected = nodes.filter((n) => n.selected);
  const selectedIds = new Set(selected.map((n) => n.id));
  const hasSelectedAncestor = (node: FlowNode): boolean => {
    const seen = new Set<string>();
    let parent = node.parentId ? byId.get(node.parentId) : undefined;
    while (parent && !seen.has(parent.id)) {
      if (selectedIds.has(parent.id)) return true;
      seen.add(parent.id);
      parent = parent.parentId ? byId.get(parent.parentId) : undefined;
    }
    return false;
  };
  const members = selected.filter((n) => !hasSelectedAncestor(n));
  if (selected.length < 2) return { ok: false, message: GROUP_TOO_SMALL };
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const node of members) {
    const p = absolutePosition(node, byId);
    const size = nodeSize(node);
    minX = Math.min(minX, p.x);
    minY = Math.min(minY, p.y);
    maxX = Math.max(maxX, p.x + size.width);
    maxY = Math.max(maxY, p.y + size.height);
  }
  const box = { x: minX - GROUP_PADDING, y: minY - GROUP_PADDING, width: maxX - minX + 2 * GROUP_PADDING, height: maxY - minY + 2 * GROUP_PADDING };
  const parents = new Set(members.map((n) => n.parentId));
  const outer = parents.size === 1 && members[0].parentId ? byId.get(members[0].parentId) : undefined;
  const origin = outer ? absolutePosition(outer, byId) : { x: 0, y: 0 };
  const group: FlowNode = {
    id: groupId,
    type: 'group',
    position: { x: box.x - origin.x, y: box.y - origin.y },
    data: { label: `Group (${members.length})` },
    style: { width: box.width, height: box.height },
    zIndex: -1,
    ...(outer && { parentId: outer.id, extent: 'parent' as const }),
  };
  const memberIds = new Set(members.map((n) => n.id));
  const rest = nodes.map((node) => {
    const plain = { ...node, selected: false };
    if (!memberIds.has(node.id)) return plain;
    const p = absolutePosition(node, byId);
    return { ...plain, parentId: groupId, extent: 'parent' as const, position: { x: p.x - box.x, y: p.y - box.y } };
  });
  return { ok: true, groupId, nodes: parentsFirst([group, ...rest]) };
}
