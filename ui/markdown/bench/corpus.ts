import { lstatSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { URL as NodeURL, fileURLToPath } from 'node:url';

export const FIRST_LINE = 'Benchmark start sentinel';
export const LAST_LINE = 'Benchmark end sentinel';

const NODE_MODULES = fileURLToPath(new NodeURL('../../node_modules', import.meta.url));

/**
 * Markdown files under node_modules that `accept` takes (1 KB to 200 KB each),
 * read in path order until about `targetBytes` are collected, so every run and
 * machine with the same lock file reads the same text.
 */
export function collectMarkdownTexts(accept: (name: string, path: string) => boolean, targetBytes: number): string[] {
  const files: string[] = [];
  const walk = (dir: string, depth: number) => {
    if (depth > 4) return;
    let entries: string[];
    try {
      entries = readdirSync(dir).sort();
    } catch {
      return;
    }
    for (const name of entries) {
      const path = join(dir, name);
      const stat = lstatSync(path);
      if (stat.isSymbolicLink()) continue;
      if (stat.isDirectory()) walk(path, depth + 1);
      else if (accept(name, path) && stat.size > 1024 && stat.size < 200_000) files.push(path);
    }
  };
  walk(NODE_MODULES, 0);
  const texts: string[] = [];
  let total = 0;
  for (const file of files) {
    if (total >= targetBytes) break;
    const text = readFileSync(file, 'utf8');
    texts.push(text);
    total += Buffer.byteLength(text);
  }
  return texts;
}

/**
 * About `targetBytes` of real Markdown: README files of the installed packages,
 * between a first and a last paragraph the benchmarks wait for.
 */
export function benchmarkMarkdown(targetBytes = Number(process.env.BENCH_BYTES ?? 1_000_000)): { markdown: string; files: number } {
  const texts = collectMarkdownTexts((name) => /^readme\.md$/i.test(name), targetBytes);
  return { markdown: [FIRST_LINE, ...texts, LAST_LINE].join('\n\n'), files: texts.length };
}

export const percentile = (xs: number[], p: number) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
};
export const median = (xs: number[]) => percentile(xs, 50);
