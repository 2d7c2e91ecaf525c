import os from 'node:os';
import { performance } from 'node:perf_hooks';
import { it } from 'vitest';
import { canvasToMarkdown } from '../../mindmap/model/canvasToMarkdown';
import type { CanvasEdge, CanvasNode } from '../../mindmap/model/types';
import { PresentationGenerator, type GeneratorAI } from '../generation/PresentationGenerator';
import { readPresentation } from '../model/deck';
import { updateSlide } from '../model/slideOps';
import { DEFAULT_THEME } from '../model/themes';
import type { Presentation } from '../model/types';
import { saveDeck } from '../store/deckStore';

/**
 * Prints figures, asserts nothing:
 * - a 6-slide deck with notes from a 300-node map, the model answering at once,
 *   against converting the same map to Markdown alone;
 * - storing one edit of a 100-slide deck against JSON.stringify of it alone.
 * Milliseconds are the median of BENCH_ROUNDS runs.
 */
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 21);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function timeIt(run: () => unknown): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    await run();
    times.push(performance.now() - start);
  }
  return median(times);
}

function map300(): { nodes: CanvasNode[]; edges: CanvasEdge[] } {
  const nodes: CanvasNode[] = [];
  const edges: CanvasEdge[] = [];
  for (let i = 0; i < 300; i++) {
    nodes.push({ id: `n${i}`, type: 'mindNode', position: { x: i, y: i }, data: { label: `Topic ${i} about planning`, description: i % 3 === 0 ? `Why topic ${i} matters. More detail follows.` : undefined, status: i % 5 === 0 ? 'done' : undefined } });
    if (i > 0) edges.push({ id: `e${i}`, source: `n${Math.floor((i - 1) / 4)}`, target: `n${i}` });
  }
  return { nodes, edges };
}

// The model answering at once, with the shapes each request asks for.
const instant: GeneratorAI = {
  async generateContent(prompt: string) {
    if (prompt.startsWith('You are a presentation expert.'))
      return JSON.stringify({
        suggestedSlides: [{ type: 'title' }, { type: 'content', title: 'Topic 1 about planning' }, { type: 'bullets', title: 'Topic 2 about planning' }, { type: 'diagram' }, { type: 'mindmap' }, { type: 'section', title: 'Next' }],
      });
    if (prompt.startsWith('Create concise')) return '{"title": "T", "body": "Body text.", "keyTakeaway": "Takeaway."}';
    if (prompt.startsWith('Create 3-5')) return '{"bullets": ["One", "Two", "Three"]}';
    return 'Notes for the slide.';
  },
};

it('prints generation and storage figures', async () => {
  const { nodes, edges } = map300();
  const toMarkdown = await timeIt(() => canvasToMarkdown(nodes, edges));
  const generate = await timeIt(async () => {
    const markdown = canvasToMarkdown(nodes, edges);
    await new PresentationGenerator({ ai: instant }).generateSafely(markdown, { nodes, edges }, { slideCount: 6, theme: 'aurora', generateNotes: true }, 'doc_bench');
  });

  const base: Presentation = {
    id: 'pres-1-abcdefghi',
    title: 'Bench',
    theme: DEFAULT_THEME,
    metadata: { createdFrom: 'editor', generatedBy: 'ai', createdAt: '', updatedAt: '' },
    slides: Array.from({ length: 100 }, (_, i) => ({
      id: `slide-${i}`,
      order: i,
      layout: 'bullets' as const,
      content: { title: `Slide ${i}`, body: 'Some **body** text that runs to a couple of sentences. It says one thing.', bullets: ['First point here', 'Second point here', 'Third point here'] },
      speakerNotes: 'What the presenter says about this slide, two or three sentences long.',
    })),
  };
  const bytes = JSON.stringify(base).length;
  const store = new Map<string, string>();
  const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v), removeItem: (k: string) => void store.delete(k), key: () => null, length: 0, clear: () => store.clear() } as Storage;
  let n = 0;
  const stringify = await timeIt(() => JSON.stringify(base));
  const edit = await timeIt(async () => {
    const next = updateSlide(base, 50, (s) => ({ ...s, content: { ...s.content, title: `Edited ${n++}` } }));
    await saveDeck(next, { kind: 'local', key: 'presentation-bench' }, { documents: null, storage });
  });
  const reread = await timeIt(() => readPresentation(store.get('presentation-bench')!));

  console.log(
    [
      `load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}; median of ${ROUNDS}`,
      `300-node map → Markdown alone:                     ${toMarkdown.toFixed(2)} ms`,
      `300-node map → 6-slide deck with notes (instant model): ${generate.toFixed(2)} ms (${(generate / toMarkdown).toFixed(1)}× the conversion)`,
      `100-slide deck (${(bytes / 1024).toFixed(0)} KB): JSON.stringify alone ${stringify.toFixed(3)} ms`,
      `one edit stored (change + write):                   ${edit.toFixed(3)} ms (${(edit / stringify).toFixed(1)}× the stringify)`,
      `reading it back through the checked reader:          ${reread.toFixed(3)} ms`,
    ].join('\n'),
  );
});
