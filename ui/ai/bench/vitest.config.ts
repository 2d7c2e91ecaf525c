import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The writing-action benchmarks: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: ['ai/bench/**/*.bench-run.ts'],
    environment: 'jsdom',
    testTimeout: 900000,
  },
});
