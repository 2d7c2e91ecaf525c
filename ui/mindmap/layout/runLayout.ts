import type { CanvasEdge, CanvasNode } from '../model/types';
import type { LayoutEngine } from './engine';
import { applyLayout, buildElkGraph, LAYOUT_SPACING } from './layoutGraph';

export interface LayoutRequest {
  nodes: readonly CanvasNode[];
  edges: readonly CanvasEdge[];
  mode: string;
  spacing?: number;
  /** Aborted when the studio closes or another layout starts: the result is then dropped. */
  signal?: AbortSignal;
}

export type LayoutOutcome = { kind: 'done'; nodes: CanvasNode[] } | { kind: 'dropped' } | { kind: 'failed'; error: unknown };

/**
 * Lays the nodes out once. A failure is logged and leaves the nodes where
 * they are; a result arriving after the signal fired is dropped.
 */
export async function runLayout(engine: LayoutEngine | Promise<LayoutEngine>, request: LayoutRequest): Promise<LayoutOutcome> {
  const { nodes, edges, mode, spacing = LAYOUT_SPACING, signal } = request;
  if (signal?.aborted) return { kind: 'dropped' };
  try {
    const ready = await engine;
    if (signal?.aborted) return { kind: 'dropped' };
    const result = await ready.layout(buildElkGraph(nodes, edges, mode, spacing));
    if (signal?.aborted) return { kind: 'dropped' };
    return { kind: 'done', nodes: applyLayout(nodes, result) };
  } catch (error) {
    if (signal?.aborted) return { kind: 'dropped' };
    console.error('ELK layout failed:', error);
    return { kind: 'failed', error };
  }
}
