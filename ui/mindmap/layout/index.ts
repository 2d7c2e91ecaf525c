export { buildElkGraph, applyLayout, layoutOptions, NODE_BOX, LAYOUT_SPACING, type LayoutMode, type ElkNode, type ElkEdge } from './layoutGraph';
export { createWorkerEngine, createInlineEngine, type LayoutEngine } from './engine';
export { runLayout, type LayoutOutcome, type LayoutRequest } from './runLayout';
