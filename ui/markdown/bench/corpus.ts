import { lstatSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { URL as NodeURL, fileURLToPath } from 'node:url';

export const FIRST_LINE = 'Benchmark start sentinel';
export const LAST_LINE = 'Benchmark end sentinel';

const NODE_MODULES = fileURLToPath(new NodeURL('../../node_modules', import.meta.url));
const SERVICE_NODE_MODULES = fileURLToPath(new NodeURL('../../../service/node_modules', import.meta.url));

/** The folders the fidelity harness reads: the interface's and the service's installed packages. */
export const ALL_NODE_MODULES = [NODE_MODULES, SERVICE_NODE_MODULES];

export interface MarkdownFile {
  path: string;
  text: string;
}

export interface CollectOptions {
  /** Folders to walk, in order (default: the interface's node_modules). */
  roots?: string[];
  /** How deep below a root to look (default 4). */
  maxDepth?: number;
  /** Smallest and largest file size taken, in bytes (default 1 KB and 200 KB). */
  minBytes?: number;
  maxBytes?: number;
}

/**
 * Markdown files under node_modules that `accept` takes, read in path order
 * until about `targetBytes` are collected, so every run and machine with the
 * same lock files reads the same text.
 */
export function collectMarkdownFiles(
  accept: (name: string, path: string) => boolean,
  targetBytes: number,
  options: CollectOptions = {},
): MarkdownFile[] {
  const { roots = [NODE_MODULES], maxDepth = 4, minBytes = 1024, maxBytes = 200_000 } = options;
  const files: string[] = [];
  const walk = (dir: string, depth: number) => {
    if (depth > maxDepth) return;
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
      else if (accept(name, path) && stat.size > minBytes && stat.size < maxBytes) files.push(path);
    }
  };
  for (const root of roots) walk(root, 0);
  const out: MarkdownFile[] = [];
  let total = 0;
  for (const path of files) {
    if (total >= targetBytes) break;
    const text = readFileSync(path, 'utf8');
    out.push({ path, text });
    total += Buffer.byteLength(text);
  }
  return out;
}

/** The texts of `collectMarkdownFiles` over the interface's node_modules (1 KB to 200 KB each). */
export function collectMarkdownTexts(accept: (name: string, path: string) => boolean, targetBytes: number): string[] {
  return collectMarkdownFiles(accept, targetBytes).map((file) => file.text);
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
