import { it } from 'vitest';
import { benchmarkMarkdown, median } from '../../../markdown/bench/corpus';
import { markdownToHtml } from '../../../markdown/markdownToHtml';
import { sanitizeHtml } from '../../../markdown/sanitize';
import { prepareReaderContent } from '../content';
import { speechSegments } from '../readerText';

/**
 * Opening the reader's content on the ~1 MB corpus document (BENCH_BYTES) against the floor of
 * showing the same document at all: sanitizeHtml(markdownToHtml(text)) into a plain div. The
 * reader adds the word spans (and, with bionic reading, the fixations) and the read-aloud pieces.
 * Prints figures in jsdom; nothing is asserted.
 */

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);

function time(fn: () => void): number {
  const start = performance.now();
  fn();
  return performance.now() - start;
}

it('prints reader open time against a plain sanitised div', () => {
  const { markdown, files } = benchmarkMarkdown();
  const plain: number[] = [];
  const reader: number[] = [];
  const bionic: number[] = [];
  let words = 0;
  for (let round = 0; round < ROUNDS; round++) {
    plain.push(
      time(() => {
        const div = document.createElement('div');
        div.innerHTML = sanitizeHtml(markdownToHtml(markdown));
        document.body.append(div);
        div.remove();
      }),
    );
    reader.push(
      time(() => {
        const prepared = prepareReaderContent(markdownToHtml(markdown), { bionic: false, fixation: 3 });
        const host = document.createElement('div');
        host.append(document.adoptNode(prepared.root));
        document.body.append(host);
        speechSegments(host);
        words = prepared.wordCount;
        host.remove();
      }),
    );
    bionic.push(
      time(() => {
        const prepared = prepareReaderContent(markdownToHtml(markdown), { bionic: true, fixation: 3 });
        const host = document.createElement('div');
        host.append(document.adoptNode(prepared.root));
        document.body.append(host);
        host.remove();
      }),
    );
  }
  const p = median(plain);
  const r = median(reader);
  const b = median(bionic);
  console.log(
    [
      `reader open, ${(markdown.length / 1e6).toFixed(2)} MB from ${files} files, ${words.toLocaleString('en-US')} words, ${ROUNDS} rounds (median, jsdom):`,
      `  sanitizeHtml(markdownToHtml) into a div: ${p.toFixed(0)} ms`,
      `  reader content (words wrapped, pieces):  ${r.toFixed(0)} ms  (${(r / p).toFixed(2)}x, goal <= 3x)`,
      `  reader content with bionic fixations:    ${b.toFixed(0)} ms  (${(b / p).toFixed(2)}x)`,
    ].join('\n'),
  );
});
