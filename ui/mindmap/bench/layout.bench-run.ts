import os from 'node:os';
import { it } from 'vitest';
import { createInlineEngine } from '../layout/engine';
import { buildElkGraph } from '../layout/layoutGraph';
import { runLayout } from '../layout/runLayout';
import type { CanvasEdge, CanvasNode } from '../model/types';

/**
 * A 1,000-node map laid out through the studio's path (graph building, the
 * engine, applying positions) against the engine's own `layout()` on the same
 * graph, in the same engine instance. Under Node both run the engine on this
 * thread; in the page they share its worker. Goal: ≤ 1.2×. Wall-clock ms,
 * best of BENCH_ROUNDS.
 */
const NODES = Number(process.env.BENCH_NODES ?? 1000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 1);

function tree(count: number): { nodes: CanvasNode[]; edges: CanvasEdge[] } {
  const nodes: CanvasNode[] = [];
  const edges: CanvasEdge[] = [];
  for (let i = 0; i < count; i++) {
    nodes.push({ id: `n${i}`, type: 'mindNode', position: { x: 0, y: 0 }, data: { label: `Node ${i}` } });
    // Four children per node: a broad, shallow map like a document's outline.
    if (i > 0) edges.push({ id: `e${i}`, source: `n${Math.floor((i - 1) / 4)}`, target: `n${i}` });
  }
  return { nodes, edges };
}

async function best(run: () => Promise<unknown>): Promise<number> {
  await run();
  let min = Infinity;
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    await run();
    min = Math.min(min, performance.now() - start);
  }
  return min;
}

it('prints layout times for a 1,000-node map', async () => {
  const engine = await createInlineEngine();
  const map = tree(NODES);
  console.log(`${NODES} nodes, ${map.edges.length} edges; load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  for (const mode of ['tree', 'radial', 'force']) {
    const studio = await best(async () => {
      const outcome = await runLayout(Promise.resolve(engine), { nodes: map.nodes, edges: map.edges, mode });
      if (outcome.kind !== 'done') throw new Error(`layout ${outcome.kind}`);
    });
    const raw = await best(() => engine.layout(buildElkGraph(map.nodes, map.edges, mode)));
    console.log(`${mode.padEnd(6)}: studio ${studio.toFixed(0)} ms, raw engine ${raw.toFixed(0)} ms (${(studio / raw).toFixed(2)}×; goal ≤ 1.2×)`);
  }
  engine.dispose();
});
