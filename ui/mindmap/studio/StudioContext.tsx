import { createContext, useContext, type ReactNode } from 'react';
import type { LayoutMode } from '../layout/layoutGraph';
import type { CanvasEdge, CanvasEdgeType, CanvasNode } from '../model/types';

/**
 * What nodes may ask of the studio. It reaches them through context rather
 * than through node data, so saved records stay plain data.
 */
export interface StudioActions {
  addChild(parentId: string): void;
  deleteNode(id: string): void;
  deleteMilestone(id: string): void;
  renameNode(id: string, label: string): void;
  /** The assistant's "AI Enhance" on a node; the button is absent until the assistant fills it. */
  aiEnhance?(id: string): void;
}

const noop: StudioActions = { addChild: () => undefined, deleteNode: () => undefined, deleteMilestone: () => undefined, renameNode: () => undefined };

export const StudioActionsContext = createContext<StudioActions>(noop);

export const useStudioActions = (): StudioActions => useContext(StudioActionsContext);

export type NodeStyleName = 'gradient' | 'simple' | 'border-only';

/** How `mindNode`s are drawn; a page setting, never saved with the nodes. */
export const NodeStyleContext = createContext<NodeStyleName>('gradient');

export const useNodeStyle = (): NodeStyleName => useContext(NodeStyleContext);

export interface LiveMap {
  title: string;
  nodes: CanvasNode[];
  edges: CanvasEdge[];
}

/**
 * The canvas as tools outside the studio's own code see it (the assistant).
 * Updates are functions of the map as it is when they apply, so edits made
 * while a tool waited survive; once the studio closes (another document
 * opens) they are dropped.
 */
export interface StudioCanvas {
  documentId?: string;
  read(): LiveMap;
  update(change: (map: LiveMap) => LiveMap): void;
  edgeType(): CanvasEdgeType;
  /** The tree layout of these records; null when the studio closed meanwhile. */
  layoutTree(nodes: CanvasNode[], edges: CanvasEdge[]): Promise<CanvasNode[] | null>;
  setLayoutMode(mode: LayoutMode): void;
  /** Aborted when this studio closes. */
  signal: AbortSignal;
}

export const StudioCanvasContext = createContext<StudioCanvas | null>(null);

export const useStudioCanvas = (): StudioCanvas | null => useContext(StudioCanvasContext);

/** The map of the last render, for views that redraw with it (counts, the node picker). */
export const StudioMapContext = createContext<LiveMap | null>(null);

export const useStudioMap = (): LiveMap | null => useContext(StudioMapContext);

/** Something drawn above a node (the assistant's proposal); nothing by default. */
export const NodeOverlayContext = createContext<((nodeId: string) => ReactNode) | null>(null);
