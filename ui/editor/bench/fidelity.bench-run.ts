// @vitest-environment jsdom
import { closeSync, mkdirSync, openSync, readSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { basename, join, relative } from 'node:path';
import { URL as NodeURL, fileURLToPath } from 'node:url';
import { it } from 'vitest';
import { ALL_NODE_MODULES, collectMarkdownFiles } from '../../markdown/bench/corpus';
import { converterThroughput } from '../../markdown/bench/throughput';
import type { EditorNode } from '../../markdown';
import { SchemaCycle, measureFile, shortDiff, type FileResult } from './fidelity/measure';

/**
 * Load-and-save fidelity on Markdown written elsewhere: README, changelog and
 * docs files (and any file opening with front matter) of the interface's and
 * the service's installed packages. Prints the share of files that settle after
 * one save, the files and words lost, the worst files with a short diff, and
 * the converters' throughput on the same corpus.
 *
 * FIDELITY_BYTES caps the corpus, FIDELITY_WORST sets how many files are shown,
 * FIDELITY_DUMP=<folder> writes source, M1 and M2 of every file that fails.
 * Throughput is measured on the first BENCH_BYTES (1 MB) of the same corpus.
 */

const TARGET_BYTES = Number(process.env.FIDELITY_BYTES ?? Infinity);
const WORST = Number(process.env.FIDELITY_WORST ?? 8);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const THROUGHPUT_BYTES = Number(process.env.BENCH_BYTES ?? 1_000_000);
// Few installed packages ship documents with front matter; these stand in for a static site's pages.
const FRONT_MATTER_PAGES = fileURLToPath(new NodeURL('./fidelity/pages/', import.meta.url));
const DUMP = process.env.FIDELITY_DUMP;

const NAMED = /^(readme|changelog|changes|history|contributing|migrat\w*|upgrad\w*)([._-].*)?\.md$/i;

function startsWithFrontMatter(text: string): boolean {
  return /^(---|\+\+\+)\r?\n/.test(text);
}

function fileStartsWithFrontMatter(path: string): boolean {
  const fd = openSync(path, 'r');
  try {
    const head = Buffer.alloc(5);
    const n = readSync(fd, head, 0, 5, 0);
    return startsWithFrontMatter(head.subarray(0, n).toString('utf8'));
  } finally {
    closeSync(fd);
  }
}

function collectCorpus() {
  const files = collectMarkdownFiles(
    (name, path) =>
      /\.(md|markdown)$/i.test(name) &&
      (NAMED.test(name) || /[/\\]docs?[/\\]/.test(path) || /[/\\]\.github[/\\]/.test(path) || fileStartsWithFrontMatter(path)),
    TARGET_BYTES,
    { roots: ALL_NODE_MODULES, maxDepth: 6, minBytes: 200 },
  );
  const pages = readdirSync(FRONT_MATTER_PAGES).filter((name) => name.endsWith('.md')).sort();
  for (const name of pages) {
    const path = join(FRONT_MATTER_PAGES, name);
    files.push({ path, text: readFileSync(path, 'utf8') });
  }
  return files;
}

function describe(result: FileResult, root: string): string {
  const lines = [`${relative(root, result.path)}: ${result.settled ? 'settled' : 'NOT settled'}, ${result.lost.length} words lost`];
  if (result.error) lines.push(`  error: ${result.error}`);
  if (result.lost.length) lines.push(`  lost: ${result.lost.slice(0, 12).join(' ')}${result.lost.length > 12 ? ' ...' : ''}`);
  if (result.lost.length) lines.push(indent(shortDiff(result.source, result.m1)));
  if (!result.settled && !result.error) lines.push(indent(shortDiff(result.m1, result.m2)));
  return lines.join('\n') + '\n';
}

const indent = (text: string) => text.replace(/^/gm, '    ');
const load = () => `load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}`;

it('prints load-and-save fidelity on Markdown from elsewhere', () => {
  const corpus = collectCorpus();
  const cycle = new SchemaCycle();
  const started = Date.now();
  const results = corpus.map((file) => measureFile(cycle, file.path, file.text));
  const seconds = (Date.now() - started) / 1000;
  cycle.destroy();

  const settled = results.filter((r) => r.settled).length;
  const losing = results.filter((r) => r.lost.length > 0);
  const wordsLost = losing.reduce((n, r) => n + r.lost.length, 0);
  const frontMatter = corpus.filter((f) => startsWithFrontMatter(f.text)).length;
  const errors = results.filter((r) => r.error).length;
  const bytes = corpus.reduce((n, f) => n + Buffer.byteLength(f.text), 0);
  const root = join(ALL_NODE_MODULES[0], '..', '..');

  const worst = results
    .filter((r) => !r.settled || r.lost.length > 0)
    .sort((a, b) => b.lost.length - a.lost.length || Number(a.settled) - Number(b.settled));

  if (DUMP) {
    mkdirSync(DUMP, { recursive: true });
    worst.forEach((r, i) => {
      const stem = `${String(i).padStart(3, '0')}-${basename(r.path).replace(/\W+/g, '_')}`;
      writeFileSync(join(DUMP, `${stem}.src.md`), r.source);
      writeFileSync(join(DUMP, `${stem}.m1.md`), r.m1);
      writeFileSync(join(DUMP, `${stem}.m2.md`), r.m2);
      writeFileSync(join(DUMP, `${stem}.txt`), describe(r, root));
    });
  }

  const pct = (n: number) => ((100 * n) / Math.max(1, results.length)).toFixed(1);
  console.log(
    [
      load(),
      `corpus: ${results.length} files (${frontMatter} with front matter), ${(bytes / 1e6).toFixed(2)} MB; two cycles each through the editor schema in ${seconds.toFixed(1)} s`,
      `settled (M2 = M1):   ${settled}/${results.length} = ${pct(settled)}%   (goal >= 98%)`,
      `files losing words:  ${losing.length} = ${pct(losing.length)}%   (goal 0)`,
      `words lost:          ${wordsLost}`,
      `conversion errors:   ${errors}`,
      '',
      `worst files (${Math.min(WORST, worst.length)} of ${worst.length}):`,
      ...worst.slice(0, WORST).map((r) => describe(r, root)),
    ].join('\n'),
  );

  let taken = 0;
  const sample = results.filter((r) => {
    if (taken >= THROUGHPUT_BYTES || !r.json) return false;
    taken += Buffer.byteLength(r.source);
    return true;
  });
  console.log(
    [
      load(),
      `converter throughput on the first ${sample.length} files of the same corpus:`,
      ...converterThroughput(sample.map((r) => r.source), ROUNDS, sample.map((r) => r.json as EditorNode)),
    ].join('\n'),
  );
});
