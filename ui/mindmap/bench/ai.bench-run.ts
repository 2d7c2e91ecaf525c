import os from 'node:os';
import { it } from 'vitest';
import { fakeAiService } from '../../ai/testing/fakeAi';
import { emptyChange, applyChange, revertChange, type MapChange } from '../ai/history';
import { MapIndex, snapshotOf } from '../ai/mapText';
import { MindmapAIService } from '../ai/MindmapAIService';
import { enhanceMany } from '../ai/ops';
import { childNodesPrompt, connectionsPrompt } from '../ai/prompts';
import { memoryCanvas } from '../ai/testing';
import { MindmapHistory } from '../ai/history';
import type { CanvasEdge, CanvasNode } from '../model/types';

/**
 * The assistant's costs that grow with the map, printed (nothing asserted):
 *  - prompt text for a 2,000-node map (structure description, ancestor path,
 *    siblings, the quoted id list) against JSON.stringify of the same snapshot (goal ≤ 3×);
 *  - undo and redo of a three-node add on a 2,000-node map against one
 *    structuredClone of its nodes and edges, the cost of whole-map copies (goal ≤ 0.2×);
 *  - enhancing 300 nodes through the real client against a fake answering after
 *    50 ms, against the ideal of four in flight, 75 × 50 ms (goal ≤ 1.3×).
 * Wall-clock ms, best of BENCH_ROUNDS.
 */
const NODES = Number(process.env.BENCH_NODES ?? 2000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 20);

function tree(count: number): { nodes: CanvasNode[]; edges: CanvasEdge[] } {
  const nodes: CanvasNode[] = [];
  const edges: CanvasEdge[] = [];
  for (let i = 0; i < count; i++) {
    nodes.push({ id: `node-${i}`, type: 'mindNode', position: { x: i, y: i }, data: { label: `Topic number ${i}`, description: i % 2 ? `A description of topic ${i} that runs well past fifty characters in length` : undefined } });
    if (i > 0) edges.push({ id: `edge-${i}`, source: `node-${Math.floor((i - 1) / 4)}`, target: `node-${i}`, type: 'default' });
  }
  return { nodes, edges };
}

function best(run: () => unknown): number {
  run();
  let min = Infinity;
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    run();
    min = Math.min(min, performance.now() - start);
  }
  return min;
}

const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
const fmt = (ms: number) => `${ms.toFixed(3)} ms`;

it('prints prompt building against JSON.stringify', () => {
  const { nodes, edges } = tree(NODES);
  const snapshot = snapshotOf('Bench', nodes, edges);
  const deep = `node-${NODES - 1}`;
  const prompts = best(() => {
    const index = new MapIndex(snapshot);
    return childNodesPrompt(index, deep, 3, 'concise').length + connectionsPrompt(index, 5).length;
  });
  // Two prompts each embed the structure once: the fair comparison is two serialisations.
  const json = best(() => JSON.stringify(snapshot).length + JSON.stringify(snapshot).length);
  console.log(`[bench] prompts for a ${NODES}-node map (children + connections): ${fmt(prompts)}; JSON.stringify ×2: ${fmt(json)}; ratio ${(prompts / json).toFixed(2)}× (goal ≤ 3×); load ${load()}`);
});

it('prints undo and redo against structuredClone of the map', () => {
  const { nodes, edges } = tree(NODES);
  const added: MapChange = { ...emptyChange(), added: { nodes: nodes.slice(-3), edges: edges.slice(-3) } };
  const history = new MindmapHistory();
  const mem = memoryCanvas({ title: 'Bench', nodes, edges });
  history.record('add', 'bench', added);
  const undoRedo = best(() => {
    mem.canvas.update((m) => revertChange(m, history.undo()!.change));
    mem.canvas.update((m) => applyChange(m, history.redo()!.change));
  });
  const clone = best(() => structuredClone({ nodes, edges }));
  console.log(`[bench] undo + redo of a 3-node add on ${NODES} nodes: ${fmt(undoRedo)}; structuredClone of nodes and edges: ${fmt(clone)}; ratio ${(undoRedo / clone).toFixed(3)}× (goal ≤ 0.2×); load ${load()}`);
});

it('prints enhancing 300 nodes against four in flight at 50 ms each', async () => {
  const count = 300;
  const { nodes } = tree(count);
  const fake = fakeAiService(() => new Promise((resolve) => setTimeout(() => resolve('{"label":"Better","description":"Richer"}'), 50)));
  const mem = memoryCanvas({ title: 'Bench', nodes, edges: [] });
  const deps = { canvas: mem.canvas, ai: fake.service, mm: new MindmapAIService(fake.service), history: new MindmapHistory() };
  const start = performance.now();
  const out = await enhanceMany(deps, nodes.map((n) => n.id), 'both', 'modify', (n) => `Enhanced ${n}`);
  const took = performance.now() - start;
  const ideal = (count / 4) * 50;
  console.log(`[bench] enhancing ${count} nodes (${out.ok} ok): ${took.toFixed(0)} ms; ideal ${ideal} ms; ratio ${(took / ideal).toFixed(2)}× (goal ≤ 1.3×); load ${load()}`);
});
