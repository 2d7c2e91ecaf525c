import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The converter benchmark: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../..', import.meta.url)),
  test: {
    include: ['markdown/bench/**/*.bench-run.ts'],
    environment: 'jsdom',
    testTimeout: 600000,
  },
});
