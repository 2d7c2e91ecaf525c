import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The sync benchmarks: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../../..', import.meta.url)),
  test: {
    include: ['cloud/sync/bench/**/*.bench-run.ts'],
    environment: 'node',
    testTimeout: 900000,
    hookTimeout: 120000,
  },
});
