// @vitest-environment jsdom
import os from 'node:os';
import { it } from 'vitest';
import * as Y from 'yjs';
import { benchmarkMarkdown, median } from '../../../markdown/bench/corpus';
import { markdownToHtml } from '../../../markdown/markdownToHtml';
import { createDocumentEditor } from '../../core/createEditor';
import { SourceSync } from '../sourceSync';

/**
 * Applying a one-word edit of the Markdown source to the editor of the ~1 MB corpus
 * document (BENCH_BYTES), against converting the same text alone with markdownToHtml,
 * with the bytes of the collaborative update it writes against the document's.
 * Prints figures in jsdom; nothing is asserted.
 */

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);

function time(fn: () => void): number {
  const start = performance.now();
  fn();
  return performance.now() - start;
}

it('prints the cost of applying a source edit against converting the text alone', () => {
  const { markdown, files } = benchmarkMarkdown();
  const ydoc = new Y.Doc();
  const element = document.createElement('div');
  document.body.append(element);
  const editor = createDocumentEditor({ ydoc, element, editable: true });
  try {
    editor.commands.setContent(markdownToHtml(markdown));
    const sync = new SourceSync({ editor, setProgrammatic: () => {} });
    let source = sync.regenerate();
    const documentBytes = Y.encodeStateAsUpdate(ydoc).length;

    const convert: number[] = [];
    const apply: number[] = [];
    const updateBytes: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      // One word changed in a paragraph line near the middle of the source.
      const middle = source.indexOf('\n\n', Math.floor((source.length * (round + 1)) / (ROUNDS + 2)));
      const lineStart = source.indexOf('\n', middle + 2);
      const at = source.indexOf(' ', middle + 2);
      const cut = at > 0 && at < lineStart ? at : middle + 2;
      source = `${source.slice(0, cut)} edited${round}${source.slice(cut)}`;
      convert.push(time(() => markdownToHtml(source)));
      const written: Uint8Array[] = [];
      const listener = (u: Uint8Array) => written.push(u);
      ydoc.on('update', listener);
      sync.input(source);
      apply.push(time(() => sync.flush()));
      ydoc.off('update', listener);
      updateBytes.push(written.reduce((n, u) => n + u.length, 0));
    }
    const c = median(convert);
    const a = median(apply);
    console.log(
      [
        `source edit apply, ${(markdown.length / 1e6).toFixed(2)} MB from ${files} files, ${ROUNDS} one-word edits (median, jsdom), load average ${os.loadavg()[0].toFixed(1)}:`,
        `  markdownToHtml of the whole text alone: ${c.toFixed(0)} ms`,
        `  applying the edit (parse, diff, one transaction): ${a.toFixed(0)} ms  (${(a / c).toFixed(2)}x)`,
        `  update bytes per edit: median ${median(updateBytes)} B (max ${Math.max(...updateBytes)} B) against ${documentBytes.toLocaleString('en-US')} B of collaborative state (${((median(updateBytes) / documentBytes) * 100).toFixed(3)}%)`,
      ].join('\n'),
    );
  } finally {
    editor.destroy();
    element.remove();
  }
});
