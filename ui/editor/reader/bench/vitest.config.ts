import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The reader benchmark: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../../..', import.meta.url)),
  test: {
    include: ['editor/reader/bench/**/*.bench-run.ts'],
    environment: 'jsdom',
    testTimeout: 900000,
  },
});
