import os from 'node:os';
import dagre from '@dagrejs/dagre';
import MarkdownIt from 'markdown-it';
import { it } from 'vitest';
import { collectMarkdownTexts } from '../../markdown/bench/corpus';
import { bestOf } from '../../markdown/bench/throughput';
import { blocksFromMarkdown } from '../model/blocks';
import { keywordKind, markdownToFlow } from '../model/documentToFlow';
import { createFlowStore, FLOW_STORAGE_KEY } from '../model/FlowStore';
import { createKindNode, FLOW_KINDS } from '../model/kinds';
import { LAYOUT_SPACING, layoutBox, layoutFlow } from '../model/layout';
import type { Flow } from '../model/types';
import { MemoryStorage, steppingClock } from '../testing/memoryStorage';

/**
 * Prints CPU milliseconds (best of BENCH_ROUNDS) and ratios, asserting nothing:
 * - block reading and kind choice over about 1 MB of README Markdown (the editor
 *   benchmarks' walker) against markdown-it parsing the same text (goal ≤ 1×);
 * - layout of a 500-node generated flow through the studio's path against raw
 *   dagre on the same graph (goal ≤ 1.2×);
 * - a store write of 50 flows × 200 nodes against JSON.stringify plus setItem
 *   of the same object (goal ≤ 1.3×).
 */
const TARGET_BYTES = Number(process.env.BENCH_BYTES ?? 1_000_000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

it('prints block reading, layout and store write against their baselines', () => {
  const files = collectMarkdownTexts((name) => /^readme/i.test(name) && /\.md$/i.test(name), TARGET_BYTES);
  const text = files.join('\n\n');
  const md = new MarkdownIt();
  const parse = bestOf([text], (t) => md.parse(t, {}), ROUNDS);
  let kinds = 0;
  const reading = bestOf(
    [text],
    (t) => {
      kinds = 0;
      for (const block of blocksFromMarkdown(t)) if (block.kind === 'paragraph' && keywordKind(block.text)) kinds++;
    },
    ROUNDS,
  );
  const blockCount = blocksFromMarkdown(text).length;

  // A generated flow of 500 blocks (plus start and end), as the studio lays it out.
  const generated = markdownToFlow(text.split('\n').slice(0, 4000).join('\n'));
  const { nodes, edges } = generated;
  const studio = bestOf([0], () => layoutFlow(nodes, edges, 'TB'), ROUNDS);
  const raw = bestOf(
    [0],
    () => {
      const g = new dagre.graphlib.Graph();
      g.setGraph({ rankdir: 'TB', ...LAYOUT_SPACING });
      g.setDefaultEdgeLabel(() => ({}));
      for (const n of nodes) g.setNode(n.id, layoutBox(n));
      for (const e of edges) g.setEdge(e.source, e.target);
      dagre.layout(g);
      return nodes.map((n) => g.node(n.id));
    },
    ROUNDS,
  );

  // 50 flows of 200 mixed-kind nodes and 199 edges each.
  const flows: Flow[] = Array.from({ length: 50 }, (_, f) => ({
    id: `flow-${f}-bench`,
    name: `Flow ${f}`,
    workspaceId: 'ws_bench',
    nodes: Array.from({ length: 200 }, (_, i) => createKindNode(FLOW_KINDS[i % FLOW_KINDS.length].type, `n-${i}`, { x: i * 15, y: i * 30 })),
    edges: Array.from({ length: 199 }, (_, i) => ({ id: `e-${i}`, source: `n-${i}`, target: `n-${i + 1}`, type: 'smoothstep' })),
    createdAt: new Date(0).toISOString(),
    updatedAt: new Date(0).toISOString(),
  }));
  const storage = new MemoryStorage();
  const store = createFlowStore({ storage: () => storage, clock: steppingClock() });
  let round = 0;
  const write = bestOf(
    [0],
    () => store.setState({ flows: new Map(flows.map((flow) => [flow.id, { ...flow, name: `${flow.name} ${round++}` }])) }),
    ROUNDS,
  );
  const plainStorage = new MemoryStorage();
  const plain = bestOf(
    [0],
    () => {
      const value = { state: { flows: flows.map((flow) => [flow.id, { ...flow, name: `${flow.name} ${round++}` }]), activeFlowId: null }, version: 1 };
      plainStorage.setItem(FLOW_STORAGE_KEY, JSON.stringify(value));
    },
    ROUNDS,
  );
  const bytes = storage.getItem(FLOW_STORAGE_KEY)?.length ?? 0;

  console.log(
    [
      `load average ${load()}`,
      `corpus: ${files.length} files, ${(text.length / 1e6).toFixed(2)} MB, ${blockCount} blocks, ${kinds} paragraphs given a kind`,
      `markdown-it parse:            ${parse.toFixed(1)} ms`,
      `block reading + kind choice:  ${reading.toFixed(1)} ms (${(reading / parse).toFixed(2)}× the parse; goal ≤ 1×)`,
      `layout, ${nodes.length} nodes / ${edges.length} edges: studio ${studio.toFixed(1)} ms, raw dagre ${raw.toFixed(1)} ms (${(studio / raw).toFixed(2)}×; goal ≤ 1.2×)`,
      `store write, 50 × 200 nodes (${(bytes / 1e6).toFixed(2)} MB): store ${write.toFixed(1)} ms, JSON.stringify + setItem ${plain.toFixed(1)} ms (${(write / plain).toFixed(2)}×; goal ≤ 1.3×)`,
    ].join('\n'),
  );
});
