import { it } from 'vitest';
import { collectMarkdownTexts } from './corpus';
import { converterThroughput } from './throughput';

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

it('prints converter throughput', () => {
  console.log(converterThroughput(collectCorpus(), ROUNDS).join('\n'));
});
