/**
 * Records of a flow. They are plain data (stored in local storage) and match
 * the canvas library's node and edge shapes, so the canvas takes them as they are.
 */

export type FlowNodeData = Record<string, unknown>;

export interface FlowNode {
  id: string;
  type: string;
  position: { x: number; y: number };
  data: FlowNodeData;
  style?: { width?: number; height?: number };
  parentId?: string;
  extent?: 'parent';
  zIndex?: number;
  selected?: boolean;
}

export interface FlowEdgeStyle {
  stroke?: string;
  strokeWidth?: number;
  strokeDasharray?: string;
  opacity?: number;
}

export interface FlowEdge {
  id: string;
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
  type?: string;
  animated?: boolean;
  label?: string;
  style?: FlowEdgeStyle;
  markerEnd?: { type: 'arrowclosed'; color?: string };
  selected?: boolean;
}

export interface Flow {
  id: string;
  name: string;
  workspaceId: string;
  documentId?: string;
  nodes: FlowNode[];
  edges: FlowEdge[];
  createdAt: string;
  updatedAt: string;
}

export interface Point {
  x: number;
  y: number;
}
