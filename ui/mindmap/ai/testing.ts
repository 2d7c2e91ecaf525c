// Test-only: a studio canvas held in a variable, with the studio's update rule.
import type { LiveMap, StudioCanvas } from '../studio/StudioContext';
import type { CanvasEdge, CanvasNode } from '../model/types';

export function memoryCanvas(initial: LiveMap, documentId = 'doc-1') {
  let map = initial;
  const life = new AbortController();
  const canvas: StudioCanvas = {
    documentId,
    get signal() {
      return life.signal;
    },
    read: () => map,
    update: (change) => {
      if (life.signal.aborted) return;
      map = change(map);
    },
    edgeType: () => 'smoothstep',
    // A stand-in for the engine: one row per depth is enough for these checks.
    layoutTree: async (nodes) => nodes.map((n, i) => ({ ...n, position: { x: i * 10, y: 0 } })),
    setLayoutMode: () => undefined,
  };
  return { canvas, get map() { return map; }, close: () => life.abort() };
}

export function node(id: string, label: string, extra: Partial<CanvasNode['data']> = {}, x = 0, y = 0): CanvasNode {
  return { id, type: 'mindNode', position: { x, y }, data: { label, ...extra } };
}

export function edge(source: string, target: string): CanvasEdge {
  return { id: `edge-${source}-${target}`, source, target };
}
