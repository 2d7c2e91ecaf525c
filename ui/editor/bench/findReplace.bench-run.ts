// @vitest-environment jsdom
import os from 'node:os';
import { it } from 'vitest';
import { DOMParser as PmDOMParser } from '@tiptap/pm/model';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { benchmarkMarkdown, median } from '../../markdown/bench/corpus';
import { markdownToHtml } from '../../markdown';
import { editorSchema } from '../core/fragmentContent';
import { findResults } from '../interactions/search/findResults';

// Find over about 1 MB of real Markdown loaded into the editor's schema: the
// search and its decorations against a bare indexOf loop over the same text nodes.

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 7);
const TERM = process.env.BENCH_TERM ?? 'the';

it('find: results and decorations against an indexOf loop', () => {
  const { markdown, files } = benchmarkMarkdown();
  const template = document.createElement('template');
  template.innerHTML = markdownToHtml(markdown);
  const doc = PmDOMParser.fromSchema(editorSchema()).parse(template.content);

  const baseline: number[] = [];
  const search: number[] = [];
  const decorated: number[] = [];
  let plainCount = 0;
  let hits = 0;
  for (let round = 0; round < ROUNDS; round++) {
    let start = performance.now();
    plainCount = 0;
    const needle = TERM.toLowerCase();
    doc.descendants((node) => {
      if (!node.isText) return true;
      const text = (node.text ?? '').toLowerCase();
      for (let at = text.indexOf(needle); at !== -1; at = text.indexOf(needle, at + 1)) plainCount++;
      return false;
    });
    baseline.push(performance.now() - start);

    start = performance.now();
    const results = findResults(doc, TERM, false);
    search.push(performance.now() - start);
    const set = DecorationSet.create(
      doc,
      results.map((hit, i) => Decoration.inline(hit.from, hit.to, { class: i === 0 ? 'search-result search-result-current' : 'search-result' })),
    );
    decorated.push(performance.now() - start);
    hits = results.length;
    if (set === DecorationSet.empty && hits > 0) throw new Error('no decorations');
  }
  const ms = (x: number) => `${x.toFixed(1)} ms`;
  console.log(
    [
      `find "${TERM}" over ${(markdown.length / 1e6).toFixed(2)} MB (${files} files, ${doc.content.size} positions), ${ROUNDS} rounds, load ${os.loadavg()[0].toFixed(1)}`,
      `  hits: ${hits} (indexOf loop: ${plainCount})`,
      `  indexOf loop (lower-cased text): median ${ms(median(baseline))}`,
      `  findResults: median ${ms(median(search))}`,
      `  findResults + decorations: median ${ms(median(decorated))} (${(median(decorated) / median(baseline)).toFixed(2)}× the loop)`,
    ].join('\n'),
  );
});
