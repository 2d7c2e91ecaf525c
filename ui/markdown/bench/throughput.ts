import MarkdownIt from 'markdown-it';
import TurndownService from 'turndown';
import { editorJsonToMarkdown, htmlToMarkdown, markdownToHtml } from '../index';
import { htmlToEditorJson } from '../testing/htmlToEditorJson';
import type { EditorNode } from '../types';

/**
 * Best round in milliseconds of this process's CPU time (user + system), which
 * other work on a shared machine disturbs far less than wall-clock time.
 */
export function bestOf<T>(inputs: T[], run: (input: T) => unknown, rounds: number): number {
  for (const input of inputs) run(input); // warm-up
  let best = Infinity;
  for (let round = 0; round < rounds; round++) {
    const start = process.cpuUsage();
    for (const input of inputs) run(input);
    const used = process.cpuUsage(start);
    best = Math.min(best, (used.user + used.system) / 1000);
  }
  return best;
}

const mbps = (bytes: number, ms: number) => (bytes / 1e6 / (ms / 1000)).toFixed(2);

/**
 * Converter throughput on a corpus, as lines to print: MB/s and the ratio to
 * the raw library doing the comparable job. `docs` are the editor documents of
 * the corpus when the caller has them from the real schema; otherwise they are
 * read with the test reader.
 */
export function converterThroughput(corpus: string[], rounds: number, docs?: EditorNode[]): string[] {
  const bytes = corpus.reduce((n, t) => n + Buffer.byteLength(t), 0);
  const rawMarkdownIt = new MarkdownIt();
  const rawTurndown = new TurndownService();

  const html = corpus.map((md) => markdownToHtml(md));
  const editorDocs = docs ?? html.map((h) => htmlToEditorJson(h));
  const htmlBytes = html.reduce((n, t) => n + Buffer.byteLength(t), 0);

  const tRaw = bestOf(corpus, (md) => rawMarkdownIt.render(md), rounds);
  const tOurs = bestOf(corpus, (md) => markdownToHtml(md), rounds);
  const tJson = bestOf(editorDocs, (d) => editorJsonToMarkdown(d), rounds);
  const tTurndown = bestOf(html, (h) => rawTurndown.turndown(h), rounds);
  const tRules = bestOf(html, (h) => htmlToMarkdown(h), rounds);

  return [
    `corpus: ${corpus.length} files, ${(bytes / 1e6).toFixed(2)} MB of Markdown, ${(htmlBytes / 1e6).toFixed(2)} MB of HTML; best of ${rounds} rounds of CPU time`,
    `raw markdown-it render        ${mbps(bytes, tRaw)} MB/s`,
    `markdownToHtml                ${mbps(bytes, tOurs)} MB/s   ratio ${(tRaw / tOurs).toFixed(2)}x (goal >= 0.8x)`,
    `editorJsonToMarkdown          ${mbps(bytes, tJson)} MB/s   ratio ${(tRaw / tJson).toFixed(2)}x vs markdown-it render (goal >= 1.0x)`,
    `raw Turndown                  ${mbps(htmlBytes, tTurndown)} MB/s (of HTML)`,
    `htmlToMarkdown (rules)        ${mbps(htmlBytes, tRules)} MB/s   ratio ${(tTurndown / tRules).toFixed(2)}x (goal >= 0.8x)`,
  ];
}
