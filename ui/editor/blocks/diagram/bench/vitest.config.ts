import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The diagram benchmark: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../../../..', import.meta.url)),
  test: {
    include: ['editor/blocks/diagram/bench/*.bench-run.ts'],
    environment: 'node',
    testTimeout: 600000,
    hookTimeout: 300000,
  },
});
