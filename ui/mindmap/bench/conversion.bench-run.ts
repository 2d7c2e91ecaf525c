import os from 'node:os';
import MarkdownIt from 'markdown-it';
import { it } from 'vitest';
import { collectMarkdownTexts } from '../../markdown/bench/corpus';
import { bestOf } from '../../markdown/bench/throughput';
import { MindmapGenerator } from '../model/MindmapGenerator';
import { mergeCanvasIntoMarkdown } from '../model/merge';
import type { CanvasNode } from '../model/types';

/**
 * Headings → map and the "Back" merge on about 1 MB of README Markdown (the
 * editor benchmarks' walker), against markdown-it parsing the same text.
 * Prints CPU milliseconds (best of BENCH_ROUNDS) and the ratios; goals:
 * headings → map ≤ 0.5× the parse, merge ≤ 1×.
 */
const TARGET_BYTES = Number(process.env.BENCH_BYTES ?? 1_000_000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);

it('prints headings → map and merge against a markdown-it parse', () => {
  const files = collectMarkdownTexts((name) => /^readme/i.test(name) && /\.md$/i.test(name), TARGET_BYTES);
  const text = files.join('\n\n');
  const md = new MarkdownIt();
  const parse = bestOf([text], (t) => md.parse(t, {}), ROUNDS);
  const toMap = bestOf([text], (t) => new MindmapGenerator().generateFromHeadings(t), ROUNDS);
  // The map as the studio would hand it back: every heading a node, one renamed, one deleted.
  const outline = new MindmapGenerator().generateFromHeadings(text);
  const nodes: CanvasNode[] = outline.nodes.map((n) => ({ id: n.id, type: 'mindNode', position: { x: 0, y: 0 }, data: { label: n.text, level: n.level, lineNumber: n.lineNumber } }));
  if (nodes.length > 2) {
    nodes[1] = { ...nodes[1], data: { ...nodes[1].data, label: `${nodes[1].data.label} (renamed)` } };
    nodes.splice(2, 1);
  }
  const edges = outline.connections.map((c) => ({ id: `${c.from}-${c.to}`, source: c.from, target: c.to }));
  const merge = bestOf([text], (t) => mergeCanvasIntoMarkdown({ current: t, source: t, nodes, edges }), ROUNDS);
  console.log(
    [
      `corpus: ${files.length} files, ${(text.length / 1e6).toFixed(2)} MB, ${outline.nodes.length} headings; load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`,
      `markdown-it parse: ${parse.toFixed(1)} ms`,
      `headings → map:    ${toMap.toFixed(1)} ms (${(toMap / parse).toFixed(2)}× the parse; goal ≤ 0.5×)`,
      `merge for "Back":  ${merge.toFixed(1)} ms (${(merge / parse).toFixed(2)}× the parse; goal ≤ 1×)`,
    ].join('\n'),
  );
});
