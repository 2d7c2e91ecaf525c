import type { Flow, FlowEdge, FlowEdgeStyle, FlowNode, FlowNodeData } from './types';

/**
 * Flows come back from local storage, another tab or a template: each passes
 * through here, which copies only known fields, each checked, into fresh
 * objects. A record that cannot be read is dropped alone, never the store.
 */

const MAX_TEXT = 20_000;
const MAX_DEPTH = 4;
const MAX_ITEMS = 500;
const MAX_COORDINATE = 1e7;
export const MAX_FLOW_NODES = 20_000;
const FORBIDDEN_KEYS = new Set(['__proto__', 'constructor', 'prototype']);
const HEX = /^#[0-9a-fA-F]{6}$/;
const NAMED_COLOR = /^[a-z]{3,20}$/;
const DASH = /^\d{1,3}(\.\d+)?(,\s?\d{1,3}(\.\d+)?){0,7}$/;

type Bag = Record<string, unknown>;
const isBag = (v: unknown): v is Bag => typeof v === 'object' && v !== null && !Array.isArray(v);
const own = (bag: Bag, key: string): unknown => (Object.prototype.hasOwnProperty.call(bag, key) ? bag[key] : undefined);

function readId(v: unknown): string | undefined {
  const id = typeof v === 'number' && Number.isFinite(v) ? String(v) : v;
  return typeof id === 'string' && id !== '' && id.length <= 300 ? id : undefined;
}

function readText(v: unknown, max = MAX_TEXT): string | undefined {
  return typeof v === 'string' ? v.slice(0, max) : undefined;
}

function readNumber(v: unknown, min = -MAX_COORDINATE, max = MAX_COORDINATE): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) ? Math.min(max, Math.max(min, v)) : undefined;
}

/** `#rrggbb` or a plain colour name; anything else (`url(...)`, `expression(...)`) is no colour. */
export function readFlowColor(v: unknown): string | undefined {
  return typeof v === 'string' && (HEX.test(v) || NAMED_COLOR.test(v)) ? v : undefined;
}

/** Plain JSON values only, bounded in depth, length and count; prototype keys never copied. */
function readValue(v: unknown, depth: number): unknown {
  if (typeof v === 'string') return v.slice(0, MAX_TEXT);
  if (typeof v === 'number') return Number.isFinite(v) ? v : undefined;
  if (typeof v === 'boolean' || v === null) return v;
  if (depth >= MAX_DEPTH) return undefined;
  if (Array.isArray(v)) return v.slice(0, MAX_ITEMS).map((item) => readValue(item, depth + 1)).filter((item) => item !== undefined);
  if (isBag(v)) {
    const out: Bag = {};
    for (const key of Object.keys(v).slice(0, MAX_ITEMS)) {
      if (FORBIDDEN_KEYS.has(key)) continue;
      const value = readValue(v[key], depth + 1);
      if (value !== undefined) out[key] = value;
    }
    return out;
  }
  return undefined;
}

export function readNodeData(v: unknown): FlowNodeData {
  const data = readValue(v, 0);
  return isBag(data) ? data : {};
}

export function readFlowNode(raw: unknown): FlowNode | undefined {
  if (!isBag(raw)) return undefined;
  const id = readId(own(raw, 'id'));
  const type = readText(own(raw, 'type'), 40) ?? 'default';
  const position = own(raw, 'position');
  if (!id || !/^[A-Za-z][A-Za-z0-9]*$/.test(type)) return undefined;
  const x = isBag(position) ? readNumber(own(position, 'x')) : undefined;
  const y = isBag(position) ? readNumber(own(position, 'y')) : undefined;
  const node: FlowNode = { id, type, position: { x: x ?? 0, y: y ?? 0 }, data: readNodeData(own(raw, 'data')) };
  const style = own(raw, 'style');
  if (isBag(style)) {
    const width = readNumber(own(style, 'width'), 1, 100_000);
    const height = readNumber(own(style, 'height'), 1, 100_000);
    if (width !== undefined || height !== undefined) node.style = { ...(width !== undefined && { width }), ...(height !== undefined && { height }) };
  }
  const parentId = readId(own(raw, 'parentId'));
  if (parentId) node.parentId = parentId;
  if (parentId && own(raw, 'extent') === 'parent') node.extent = 'parent';
  const zIndex = readNumber(own(raw, 'zIndex'), -1000, 1000);
  if (zIndex !== undefined) node.zIndex = zIndex;
  if (own(raw, 'selected') === true) node.selected = true;
  return node;
}

function readEdgeStyle(v: unknown): FlowEdgeStyle | undefined {
  if (!isBag(v)) return undefined;
  const style: FlowEdgeStyle = {};
  const stroke = readFlowColor(own(v, 'stroke'));
  if (stroke) style.stroke = stroke;
  const width = readNumber(own(v, 'strokeWidth'), 0, 50);
  if (width !== undefined) style.strokeWidth = width;
  const dash = own(v, 'strokeDasharray');
  if (typeof dash === 'string' && DASH.test(dash)) style.strokeDasharray = dash;
  const opacity = readNumber(own(v, 'opacity'), 0, 1);
  if (opacity !== undefined) style.opacity = opacity;
  return style;
}

const EDGE_TYPES = new Set(['default', 'smoothstep', 'step', 'straight', 'simplebezier', 'bezier']);

export function readFlowEdge(raw: unknown): FlowEdge | undefined {
  if (!isBag(raw)) return undefined;
  const id = readId(own(raw, 'id'));
  const source = readId(own(raw, 'source'));
  const target = readId(own(raw, 'target'));
  if (!id || !source || !target) return undefined;
  const edge: FlowEdge = { id, source, target };
  const sourceHandle = readId(own(raw, 'sourceHandle'));
  if (sourceHandle) edge.sourceHandle = sourceHandle;
  const targetHandle = readId(own(raw, 'targetHandle'));
  if (targetHandle) edge.targetHandle = targetHandle;
  const type = own(raw, 'type');
  if (typeof type === 'string' && EDGE_TYPES.has(type)) edge.type = type;
  if (own(raw, 'animated') === true) edge.animated = true;
  const label = readText(own(raw, 'label'), 500);
  if (label) edge.label = label;
  const style = readEdgeStyle(own(raw, 'style'));
  if (style) edge.style = style;
  const marker = own(raw, 'markerEnd');
  if (isBag(marker) && own(marker, 'type') === 'arrowclosed') {
    const color = readFlowColor(own(marker, 'color'));
    edge.markerEnd = { type: 'arrowclosed', ...(color && { color }) };
  }
  if (own(raw, 'selected') === true) edge.selected = true;
  return edge;
}

function readTimestamp(v: unknown): string | undefined {
  return typeof v === 'string' && v.length <= 40 && Number.isFinite(Date.parse(v)) ? v : undefined;
}

/**
 * One stored flow, or undefined when it is not a flow at all. Nodes with a
 * repeated id, parents that are missing and edges whose ends are missing are
 * dropped: the canvas would throw on them.
 */
export function readFlow(raw: unknown): Flow | undefined {
  if (!isBag(raw)) return undefined;
  const id = readId(own(raw, 'id'));
  const workspaceId = readText(own(raw, 'workspaceId'), 300);
  if (!id || workspaceId === undefined) return undefined;
  const rawNodes = own(raw, 'nodes');
  const rawEdges = own(raw, 'edges');
  if (!Array.isArray(rawNodes) || (rawEdges !== undefined && !Array.isArray(rawEdges))) return undefined;
  const nodes: FlowNode[] = [];
  const seen = new Set<string>();
  for (const item of rawNodes.slice(0, MAX_FLOW_NODES)) {
    const node = readFlowNode(item);
    if (!node || seen.has(node.id)) continue;
    seen.add(node.id);
    nodes.push(node);
  }
  for (const node of nodes) {
    if (node.parentId && (!seen.has(node.parentId) || node.parentId === node.id)) {
      delete node.parentId;
      delete node.extent;
    }
  }
  const edges: FlowEdge[] = [];
  const edgeIds = new Set<string>();
  for (const item of (rawEdges as unknown[] | undefined ?? []).slice(0, MAX_FLOW_NODES * 4)) {
    const edge = readFlowEdge(item);
    if (!edge || edgeIds.has(edge.id) || !seen.has(edge.source) || !seen.has(edge.target)) continue;
    edgeIds.add(edge.id);
    edges.push(edge);
  }
  const now = new Date(0).toISOString();
  const flow: Flow = {
    id,
    name: readText(own(raw, 'name'), 300) ?? 'Untitled Flow',
    workspaceId,
    nodes,
    edges,
    createdAt: readTimestamp(own(raw, 'createdAt')) ?? now,
    updatedAt: readTimestamp(own(raw, 'updatedAt')) ?? now,
  };
  const documentId = readId(own(raw, 'documentId'));
  if (documentId) flow.documentId = documentId;
  return flow;
}
