/** One entry of an outline built from headings or from Mermaid text. */
export interface OutlineNode {
  id: string;
  text: string;
  level: number;
  lineNumber?: number;
  type: 'heading' | 'root' | 'concept';
}

export interface OutlineConnection {
  from: string;
  to: string;
  type: 'hierarchy';
}

export type OutlineSourceType = 'heading' | 'mermaid' | 'empty' | 'unknown';

export interface MindmapStructure {
  nodes: OutlineNode[];
  connections: OutlineConnection[];
  metadata: {
    sourceType: OutlineSourceType;
    generatedAt: string;
    nodeCount: number;
  };
}

export const NODE_TYPES = ['mindNode', 'milestone', 'icon', 'standaloneIcon', 'aws'] as const;
export type CanvasNodeType = (typeof NODE_TYPES)[number];

export const COLOR_NAMES = ['indigo', 'blue', 'purple', 'pink', 'red', 'orange', 'yellow', 'green', 'teal'] as const;
export type ColorName = (typeof COLOR_NAMES)[number];

export const NODE_SHAPES = ['rounded-full', 'rounded-xl', 'rounded-2xl', 'rounded-md', 'rounded', 'rounded-none', 'circle', 'diamond', 'hexagon'] as const;
export type NodeShape = (typeof NODE_SHAPES)[number];

export const EDGE_TYPES = ['default', 'smoothstep', 'straight', 'step'] as const;
export type CanvasEdgeType = (typeof EDGE_TYPES)[number];

export const HANDLE_IDS = [
  'target-top',
  'target-bottom',
  'target-left',
  'target-right',
  'source-top',
  'source-bottom',
  'source-left',
  'source-right',
] as const;

/**
 * Node data is a plain record of the fields each kind uses. Handlers that the
 * canvas needs (add child, delete, rename) come through a context, never
 * through here: records are stored in IndexedDB and local storage, which keep
 * data only.
 */
export interface CanvasNodeData {
  label?: string;
  description?: string;
  level?: number;
  lineNumber?: number;
  shape?: NodeShape;
  color?: string;
  status?: string;
  statusIcon?: string;
  showStatusIcon?: boolean;
  groupedNodeIds?: string[];
  title?: string;
  subtitle?: string;
  icon?: string;
  size?: number;
}

export interface CanvasNode {
  id: string;
  type: CanvasNodeType;
  position: { x: number; y: number };
  data: CanvasNodeData;
  parentId?: string;
  extent?: 'parent';
  expandParent?: boolean;
  zIndex?: number;
  style?: { width?: number; height?: number };
}

export interface CanvasEdge {
  id: string;
  source: string;
  target: string;
  sourceHandle?: string;
  targetHandle?: string;
  type?: CanvasEdgeType;
  animated?: boolean;
  markerEnd?: { type: 'arrowclosed'; color?: string };
  style?: { stroke?: string; strokeWidth?: number; strokeDasharray?: string };
  label?: string;
  data?: { aiGenerated?: boolean; reason?: string };
}

/** The canvas as saved in a document's metadata. */
export interface SavedMindmap {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  title: string;
  savedAt: string;
  /**
   * The text the nodes' line numbers refer to (the map's source when it was
   * built), so that "Back" after reopening pairs nodes with the right headings.
   */
  source?: string;
}

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}
