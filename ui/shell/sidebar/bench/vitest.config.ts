import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The sidebar benchmark: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../../..', import.meta.url)),
  test: {
    include: ['shell/sidebar/bench/**/*.bench-run.ts'],
    environment: 'node',
    testTimeout: 600000,
    hookTimeout: 120000,
  },
});
