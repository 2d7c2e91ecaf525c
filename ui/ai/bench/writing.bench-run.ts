import { diffWords } from 'diff';
import * as Y from 'yjs';
import { it } from 'vitest';
import { createDocumentEditor } from '../../editor/core/createEditor';
import { markdownToHtml } from '../../markdown';
import { benchmarkMarkdown, median, percentile } from '../../markdown/bench/corpus';
import { computeChanges } from '../writing/changes';
import { applyReviewChanges, startReview } from '../writing/review';
import { workingText } from '../writing/workingText';

// Figures, not assertions: the change walk against the bare word diff, and "Accept All"
// of 200 corrections in a 1 MB document against the same replacements as plain
// insertText transactions. Run: npx vitest run -c ai/bench/vitest.config.ts

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const ms = (x: number) => `${x.toFixed(1)} ms`;

function timed(fn: () => void): number {
  const t = performance.now();
  fn();
  return performance.now() - t;
}

// Changes every hundredth word by swapping two of its letters.
function misspell(text: string, every: number): string {
  let n = 0;
  return text.replace(/\b[a-zA-Z]{4,}\b/g, (w) => (++n % every === 0 ? w[1] + w[0] + w.slice(2) : w));
}

it('change walk, 100 KB with 1% of words changed, vs diffWords alone', () => {
  const { markdown } = benchmarkMarkdown(100_000);
  const input = markdown.slice(0, 100_000);
  const answer = misspell(input, 100);
  const walk: number[] = [];
  const bare: number[] = [];
  let changes = 0;
  for (let r = 0; r < ROUNDS; r++) {
    walk.push(timed(() => (changes = computeChanges(input, answer).length)));
    bare.push(timed(() => void diffWords(input, answer)));
  }
  console.log(`change walk: ${input.length} chars, ${changes} changes; computeChanges p50 ${ms(median(walk))} p95 ${ms(percentile(walk, 95))}; diffWords alone p50 ${ms(median(bare))} p95 ${ms(percentile(bare, 95))}; ratio ${(median(walk) / median(bare)).toFixed(2)}x`);
});

it('Accept All of 200 corrections in a 1 MB document vs plain insertText transactions', () => {
  const { markdown } = benchmarkMarkdown(1_000_000);
  const html = markdownToHtml(markdown);
  const accept: number[] = [];
  const plain: number[] = [];
  let applied = 0;
  for (let r = 0; r < ROUNDS; r++) {
    for (const mode of ['accept', 'plain'] as const) {
      const element = document.createElement('div');
      const editor = createDocumentEditor({ ydoc: new Y.Doc(), element, editable: true });
      editor.commands.setContent(html);
      const doc = editor.state.doc;
      const w = workingText(doc, 0, doc.content.size, '\n\n');
      // 200 corrections spread over the document: swap letters of every k-th long word.
      const words = Array.from(w.text.matchAll(/\b[a-zA-Z]{5,}\b/g));
      const step = Math.max(1, Math.floor(words.length / 200));
      const picked = words.filter((_, i) => i % step === 0).slice(0, 200);
      const changes = picked.map((m, index) => ({ index, original: m[0], replacement: m[0][1] + m[0][0] + m[0].slice(2), offsetInOriginal: m.index!, originalLength: m[0].length }));
      const review = startReview(editor.state, w, changes);
      if (mode === 'accept') {
        accept.push(timed(() => (applied = applyReviewChanges(editor, review).applied)));
      } else {
        const ranges = changes.map((c) => ({ from: w.positions[c.offsetInOriginal]!, to: w.positions[c.offsetInOriginal + c.originalLength - 1]! + 1, text: c.replacement })).reverse();
        plain.push(
          timed(() => {
            for (const r of ranges) editor.view.dispatch(editor.state.tr.insertText(r.text, r.from, r.to));
          }),
        );
      }
      editor.destroy();
    }
  }
  console.log(`accept all: ${(html.length / 1e6).toFixed(2)} MB HTML, ${applied} applied; Accept All p50 ${ms(median(accept))} p95 ${ms(percentile(accept, 95))}; 200 insertText transactions p50 ${ms(median(plain))} p95 ${ms(percentile(plain, 95))}; ratio ${(median(accept) / median(plain)).toFixed(2)}x (goal <= 1.5x)`);
});
