import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The view benchmarks: run on demand, never part of ./test. The Chromium one needs a
// built host; the source-apply one runs in jsdom.
export default defineConfig({
  root: fileURLToPath(new URL('../../..', import.meta.url)),
  test: {
    include: [`editor/views/bench/**/${process.env.BENCH_ONLY ?? '*'}.bench-run.ts`],
    testTimeout: 1800000,
    hookTimeout: 300000,
    fileParallelism: false,
  },
});
