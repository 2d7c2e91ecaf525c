import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The account session benchmark: run on demand, never part of ./test.
export default defineConfig({
  root: fileURLToPath(new URL('../../..', import.meta.url)),
  test: {
    include: ['shell/account/bench/**/*.bench-run.ts'],
    environment: 'node',
    testTimeout: 900000,
    hookTimeout: 180000,
  },
});
