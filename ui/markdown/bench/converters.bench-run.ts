import MarkdownIt from 'markdown-it';
import TurndownService from 'turndown';
import { it } from 'vitest';
import { editorJsonToMarkdown, htmlToMarkdown, markdownToHtml } from '../index';
import { htmlToEditorJson } from '../testing/htmlToEditorJson';
import type { EditorNode } from '../types';
import { collectMarkdownTexts } from './corpus';

/**
 * Converter throughput on real Markdown: README and docs files collected from
 * node_modules at run time (about 1 MB, or BENCH_BYTES). Prints MB/s and the
 * ratio to the raw library doing the comparable job.
 */

const TARGET_BYTES = Number(process.env.BENCH_BYTES ?? 1_000_000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);

function collectCorpus(): string[] {
  return collectMarkdownTexts(
    (name, path) => /\.md$/i.test(name) && (/^readme/i.test(name) || /[/\\]docs?[/\\]/.test(path)),
    TARGET_BYTES,
  );
}

/**
 * Best round in milliseconds of this process's CPU time (user + system), which
 * other work on a shared machine disturbs far less than wall-clock time.
 */
function bestOf<T>(inputs: T[], run: (input: T) => unknown): number {
  for (const input of inputs) run(input); // warm-up
  let best = Infinity;
  for (let round = 0; round < ROUNDS; round++) {
    const start = process.cpuUsage();
    for (const input of inputs) run(input);
    const used = process.cpuUsage(start);
    best = Math.min(best, (used.user + used.system) / 1000);
  }
  return best;
}

const mbps = (bytes: number, ms: number) => (bytes / 1e6 / (ms / 1000)).toFixed(2);

it('prints converter throughput', () => {
  const corpus = collectCorpus();
  const bytes = corpus.reduce((n, t) => n + Buffer.byteLength(t), 0);
  const rawMarkdownIt = new MarkdownIt();
  const rawTurndown = new TurndownService();

  const html = corpus.map((md) => markdownToHtml(md));
  const docs: EditorNode[] = html.map((h) => htmlToEditorJson(h));
  const htmlBytes = html.reduce((n, t) => n + Buffer.byteLength(t), 0);

  const tRaw = bestOf(corpus, (md) => rawMarkdownIt.render(md));
  const tOurs = bestOf(corpus, (md) => markdownToHtml(md));
  const tJson = bestOf(docs, (d) => editorJsonToMarkdown(d));
  const tTurndown = bestOf(html, (h) => rawTurndown.turndown(h));
  const tRules = bestOf(html, (h) => htmlToMarkdown(h));

  const lines = [
    `corpus: ${corpus.length} files, ${(bytes / 1e6).toFixed(2)} MB of Markdown, ${(htmlBytes / 1e6).toFixed(2)} MB of HTML; best of ${ROUNDS} rounds of CPU time`,
    `raw markdown-it render        ${mbps(bytes, tRaw)} MB/s`,
    `markdownToHtml                ${mbps(bytes, tOurs)} MB/s   ratio ${(tRaw / tOurs).toFixed(2)}x (goal >= 0.8x)`,
    `editorJsonToMarkdown          ${mbps(bytes, tJson)} MB/s   ratio ${(tRaw / tJson).toFixed(2)}x vs markdown-it render (goal >= 1.0x)`,
    `raw Turndown                  ${mbps(htmlBytes, tTurndown)} MB/s (of HTML)`,
    `htmlToMarkdown (rules)        ${mbps(htmlBytes, tRules)} MB/s   ratio ${(tTurndown / tRules).toFixed(2)}x (goal >= 0.8x)`,
  ];
  console.log(lines.join('\n'));
});
