import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The editor benchmarks: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: [`editor/bench/**/${process.env.BENCH_ONLY ?? '*'}.bench-run.ts`],
    environment: 'node',
    testTimeout: 1200000,
    hookTimeout: 300000,
    fileParallelism: false,
  },
});
