import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The deck benchmarks: run on demand, never part of the unit suite.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: [`presentation/bench/**/${process.env.BENCH_ONLY ?? '*'}.bench-run.ts`],
    environment: 'node',
    testTimeout: 1200000,
    fileParallelism: false,
  },
});
