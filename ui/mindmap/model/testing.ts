import type { CanvasEdge, CanvasNode } from './types';

/** Small builders for canvas fixtures in tests. */
export function mind(id: string, label: string, extra: Partial<CanvasNode['data']> = {}): CanvasNode {
  return { id, type: 'mindNode', position: { x: 0, y: 0 }, data: { label, ...extra } };
}

export function link(source: string, target: string): CanvasEdge {
  return { id: `${source}-${target}`, source, target };
}

/** A seeded generator (mulberry32), so property tests replay the same cases. */
export function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
