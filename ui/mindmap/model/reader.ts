import {
  COLOR_NAMES,
  EDGE_TYPES,
  HANDLE_IDS,
  NODE_SHAPES,
  NODE_TYPES,
  type CanvasEdge,
  type CanvasNode,
  type CanvasNodeData,
  type CanvasNodeType,
  type Viewport,
} from './types';

/**
 * The one way a map from outside this page's memory becomes canvas records:
 * a document's saved map, a map document's JSON content, canvas sessions and
 * imported files all pass through `readMindmap`. Only known fields are
 * copied, each checked, into fresh objects, so a hostile record can neither
 * reach `Object.prototype` nor hand the canvas a value it would misdraw.
 */

export const MAX_MAP_BYTES = 5 * 1024 * 1024;
export const MAX_MAP_NODES = 5000;
const MAX_EDGES = MAX_MAP_NODES * 4;
const MAX_TEXT = 10_000;
const MAX_COORDINATE = 1e7;

export interface ReadMap {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  title?: string;
  viewport?: Viewport;
  savedAt?: string;
}

export type ReadResult = { ok: true; map: ReadMap; dropped: number } | { ok: false; error: string };

export const READ_ERRORS = {
  tooLarge: 'The mind map is larger than 5 MB.',
  tooManyNodes: 'The mind map has more than 5,000 nodes.',
  unreadable: 'The mind map could not be read.',
} as const;

const COLOR_SET = new Set<string>(COLOR_NAMES);
const SHAPE_SET = new Set<string>(NODE_SHAPES);
const TYPE_SET = new Set<string>(NODE_TYPES);
const EDGE_TYPE_SET = new Set<string>(EDGE_TYPES);
const HANDLE_SET = new Set<string>(HANDLE_IDS);
const HEX = /^#[0-9a-fA-F]{6}$/;
const ICON = /^[a-z0-9-]+:[a-z0-9-]+$/;
const AWS_ICONS = new Set(['aws.alb', 'aws.ec2']);
const AWS_STATUS = new Set(['ok', 'warn', 'error']);
const DASH = /^\d{1,3}(,\s?\d{1,3}){0,7}$/;

type Bag = Record<string, unknown>;

const isBag = (v: unknown): v is Bag => typeof v === 'object' && v !== null && !Array.isArray(v);
// Reads only own properties: a key inherited from a prototype is no field of the record.
const own = (bag: Bag, key: string): unknown => (Object.prototype.hasOwnProperty.call(bag, key) ? bag[key] : undefined);

function text(v: unknown): string | undefined {
  if (typeof v === 'string') return v.slice(0, MAX_TEXT);
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return undefined;
}

function num(v: unknown, min = -MAX_COORDINATE, max = MAX_COORDINATE): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) ? Math.min(max, Math.max(min, v)) : undefined;
}

/** A colour name of the palette or `#rrggbb`; anything else is dropped. */
export function readColor(v: unknown): string | undefined {
  if (typeof v !== 'string') return undefined;
  return COLOR_SET.has(v) || HEX.test(v) ? v : undefined;
}

/** An icon name `set:name` of lower-case letters, digits and dashes. */
export function readIconName(v: unknown): string | undefined {
  return typeof v === 'string' && v.length <= 100 && ICON.test(v) ? v : undefined;
}

function readId(v: unknown): string | undefined {
  const id = typeof v === 'number' && Number.isFinite(v) ? String(v) : v;
  return typeof id === 'string' && id !== '' && id.length <= 200 ? id : undefined;
}

function readData(type: CanvasNodeType, raw: Bag, flat: Bag): CanvasNodeData {
  const field = (key: string): unknown => (own(raw, key) !== undefined ? own(raw, key) : own(flat, key));
  const data: CanvasNodeData = {};
  const set = <K extends keyof CanvasNodeData>(key: K, value: CanvasNodeData[K] | undefined): void => {
    if (value !== undefined) data[key] = value;
  };
  switch (type) {
    case 'mindNode': {
      set('label', text(field('label')) ?? '');
      set('description', text(field('description')));
      set('level', num(field('level'), 0, 6));
      set('lineNumber', num(field('lineNumber'), 1, Number.MAX_SAFE_INTEGER));
      const shape = field('shape');
      set('shape', typeof shape === 'string' && SHAPE_SET.has(shape) ? (shape as CanvasNodeData['shape']) : undefined);
      set('color', readColor(field('color')));
      set('status', text(field('status')));
      set('statusIcon', readIconName(field('statusIcon')));
      const show = field('showStatusIcon');
      set('showStatusIcon', typeof show === 'boolean' ? show : undefined);
      break;
    }
    case 'milestone': {
      set('label', text(field('label')) ?? '');
      set('description', text(field('description')));
      set('icon', readIconName(field('icon')));
      const grouped = field('groupedNodeIds');
      set('groupedNodeIds', Array.isArray(grouped) ? grouped.map(readId).filter((id): id is string => id !== undefined) : []);
      break;
    }
    case 'icon':
    case 'standaloneIcon': {
      set('title', text(field('title')) ?? text(field('label')) ?? '');
      set('subtitle', text(field('subtitle')));
      set('icon', readIconName(field('icon')));
      set('color', readColor(field('color')));
      if (type === 'standaloneIcon') set('size', num(field('size'), 8, 512));
      break;
    }
    case 'aws': {
      set('title', text(field('title')) ?? text(field('label')) ?? '');
      set('subtitle', text(field('subtitle')));
      const icon = field('icon');
      set('icon', typeof icon === 'string' && AWS_ICONS.has(icon) ? icon : 'aws.ec2');
      const status = field('status');
      set('status', typeof status === 'string' && AWS_STATUS.has(status) ? status : 'ok');
      break;
    }
  }
  return data;
}

function readNode(raw: Bag): CanvasNode | undefined {
  const id = readId(own(raw, 'id'));
  if (id === undefined) return undefined;
  const rawType = own(raw, 'type');
  const type: CanvasNodeType = typeof rawType === 'string' && TYPE_SET.has(rawType) ? (rawType as CanvasNodeType) : 'mindNode';
  const position = own(raw, 'position');
  const pos = isBag(position) ? position : raw;
  const node: CanvasNode = {
    id,
    type,
    position: { x: num(own(pos, 'x')) ?? 0, y: num(own(pos, 'y')) ?? 0 },
    data: readData(type, isBag(own(raw, 'data')) ? (own(raw, 'data') as Bag) : {}, raw),
  };
  const parentId = readId(own(raw, 'parentId'));
  if (parentId !== undefined) node.parentId = parentId;
  if (own(raw, 'expandParent') === true) node.expandParent = true;
  const z = num(own(raw, 'zIndex'), -1000, 1000);
  if (z !== undefined) node.zIndex = Math.round(z);
  const style = own(raw, 'style');
  if (isBag(style)) {
    const width = num(own(style, 'width'), 1, 100_000);
    const height = num(own(style, 'height'), 1, 100_000);
    if (width !== undefined || height !== undefined) node.style = { ...(width !== undefined && { width }), ...(height !== undefined && { height }) };
  }
  return node;
}

function readEdge(raw: Bag, index: number): CanvasEdge | undefined {
  const source = readId(own(raw, 'source'));
  const target = readId(own(raw, 'target'));
  if (source === undefined || target === undefined) return undefined;
  const edge: CanvasEdge = { id: readId(own(raw, 'id')) ?? `e-${source}-${target}-${index}`, source, target };
  const sourceHandle = own(raw, 'sourceHandle');
  if (typeof sourceHandle === 'string' && HANDLE_SET.has(sourceHandle)) edge.sourceHandle = sourceHandle;
  const targetHandle = own(raw, 'targetHandle');
  if (typeof targetHandle === 'string' && HANDLE_SET.has(targetHandle)) edge.targetHandle = targetHandle;
  const type = own(raw, 'type');
  if (typeof type === 'string' && EDGE_TYPE_SET.has(type)) edge.type = type as CanvasEdge['type'];
  if (typeof own(raw, 'animated') === 'boolean') edge.animated = own(raw, 'animated') as boolean;
  const marker = own(raw, 'markerEnd');
  if (isBag(marker) || marker === 'arrowclosed') {
    const color = isBag(marker) ? readColorHex(own(marker, 'color')) : undefined;
    edge.markerEnd = color ? { type: 'arrowclosed', color } : { type: 'arrowclosed' };
  }
  const style = own(raw, 'style');
  if (isBag(style)) {
    const out: NonNullable<CanvasEdge['style']> = {};
    const stroke = readColorHex(own(style, 'stroke'));
    if (stroke) out.stroke = stroke;
    const width = num(own(style, 'strokeWidth'), 0.5, 20);
    if (width !== undefined) out.strokeWidth = width;
    const dash = own(style, 'strokeDasharray');
    if (typeof dash === 'string' && DASH.test(dash)) out.strokeDasharray = dash;
    edge.style = out;
  }
  const label = text(own(raw, 'label'));
  if (label !== undefined && label !== '') edge.label = label.slice(0, 500);
  const data = own(raw, 'data');
  if (isBag(data)) {
    const out: NonNullable<CanvasEdge['data']> = {};
    if (typeof own(data, 'aiGenerated') === 'boolean') out.aiGenerated = own(data, 'aiGenerated') as boolean;
    const reason = text(own(data, 'reason'));
    if (reason !== undefined) out.reason = reason;
    edge.data = out;
  }
  return edge;
}

/** Stroke colours are drawn into SVG attributes: `#rrggbb` only. */
function readColorHex(v: unknown): string | undefined {
  return typeof v === 'string' && HEX.test(v) ? v : undefined;
}

/** Containers first, so the canvas meets a group before its members. */
function orderContainersFirst(nodes: CanvasNode[]): CanvasNode[] {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const placed = new Set<string>();
  const out: CanvasNode[] = [];
  const place = (node: CanvasNode): void => {
    const chain: CanvasNode[] = [];
    let cursor: CanvasNode | undefined = node;
    while (cursor && !placed.has(cursor.id)) {
      chain.push(cursor);
      placed.add(cursor.id);
      cursor = cursor.parentId ? byId.get(cursor.parentId) : undefined;
    }
    for (let i = chain.length - 1; i >= 0; i--) out.push(chain[i]);
  };
  nodes.forEach(place);
  return out;
}

/** Keeps a parent link only to an existing group and only when the chain of groups has no loop. */
function repairParents(nodes: CanvasNode[]): void {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  for (const node of nodes) {
    if (node.parentId === undefined) continue;
    const parent = byId.get(node.parentId);
    if (!parent || parent.type !== 'milestone' || parent.id === node.id) delete node.parentId;
  }
  for (const node of nodes) {
    const seen = new Set<string>([node.id]);
    let cursor = node.parentId ? byId.get(node.parentId) : undefined;
    while (cursor) {
      if (seen.has(cursor.id)) {
        delete node.parentId;
        break;
      }
      seen.add(cursor.id);
      cursor = cursor.parentId ? byId.get(cursor.parentId) : undefined;
    }
  }
  for (const node of nodes) {
    if (node.parentId !== undefined) node.extent = 'parent';
    else {
      delete node.extent;
      delete node.expandParent;
    }
  }
  const ids = new Set(nodes.map((n) => n.id));
  for (const node of nodes) {
    if (node.data.groupedNodeIds) node.data.groupedNodeIds = node.data.groupedNodeIds.filter((id) => ids.has(id) && id !== node.id);
  }
}

function readViewport(v: unknown): Viewport | undefined {
  if (!isBag(v)) return undefined;
  const x = num(own(v, 'x'));
  const y = num(own(v, 'y'));
  const zoom = num(own(v, 'zoom'), 0.05, 2);
  return x !== undefined && y !== undefined && zoom !== undefined ? { x, y, zoom } : undefined;
}

function byteLength(textValue: string): number {
  // Upper bound without encoding: a UTF-16 unit is at most 3 bytes of UTF-8.
  if (textValue.length * 3 <= MAX_MAP_BYTES) return textValue.length;
  return new TextEncoder().encode(textValue).length;
}

/**
 * Reads a map given as JSON text or as a parsed value: `{nodes, edges}`
 * records, the JSON export (`{title, nodes: [{id, label, x, y}], edges,
 * canvas?}`; its full canvas wins when present) or a saved `mindmapData`.
 */
export function readMindmap(input: unknown): ReadResult {
  let value = input;
  if (typeof input === 'string') {
    if (byteLength(input) > MAX_MAP_BYTES) return { ok: false, error: READ_ERRORS.tooLarge };
    try {
      value = JSON.parse(input);
    } catch {
      return { ok: false, error: READ_ERRORS.unreadable };
    }
  }
  if (!isBag(value)) return { ok: false, error: READ_ERRORS.unreadable };
  const canvas = own(value, 'canvas');
  const body = isBag(canvas) && Array.isArray(own(canvas, 'nodes')) ? canvas : value;
  const rawNodes = own(body, 'nodes');
  const rawEdges = own(body, 'edges');
  if (!Array.isArray(rawNodes)) return { ok: false, error: READ_ERRORS.unreadable };
  if (rawNodes.length > MAX_MAP_NODES) return { ok: false, error: READ_ERRORS.tooManyNodes };
  if (typeof input !== 'string') {
    let size: number;
    try {
      size = JSON.stringify(value).length;
    } catch {
      return { ok: false, error: READ_ERRORS.unreadable };
    }
    if (size > MAX_MAP_BYTES) return { ok: false, error: READ_ERRORS.tooLarge };
  }
  let dropped = 0;
  const ids = new Set<string>();
  const nodes: CanvasNode[] = [];
  for (const raw of rawNodes) {
    const node = isBag(raw) ? readNode(raw) : undefined;
    if (!node || ids.has(node.id)) {
      dropped++;
      continue;
    }
    ids.add(node.id);
    nodes.push(node);
  }
  repairParents(nodes);
  const edges: CanvasEdge[] = [];
  const edgeIds = new Set<string>();
  const list = Array.isArray(rawEdges) ? rawEdges.slice(0, MAX_EDGES) : [];
  if (Array.isArray(rawEdges)) dropped += rawEdges.length - list.length;
  list.forEach((raw, index) => {
    const edge = isBag(raw) ? readEdge(raw, index) : undefined;
    if (!edge || !ids.has(edge.source) || !ids.has(edge.target)) {
      dropped++;
      return;
    }
    let id = edge.id;
    for (let n = 2; edgeIds.has(id); n++) id = `${edge.id}-${n}`;
    edge.id = id;
    edgeIds.add(id);
    edges.push(edge);
  });
  const map: ReadMap = { nodes: orderContainersFirst(nodes), edges };
  const title = text(own(value, 'title'));
  if (title !== undefined) map.title = title.slice(0, 500);
  const viewport = readViewport(own(value, 'viewport'));
  if (viewport) map.viewport = viewport;
  const savedAt = own(value, 'savedAt');
  if (typeof savedAt === 'string' && !Number.isNaN(Date.parse(savedAt))) map.savedAt = savedAt;
  return { ok: true, map, dropped };
}
