import { defineConfig } from 'vitest/config';

// Browser end-to-end suites: real Chromium (Debian's) driven by playwright-core
// against the host executable in its --serve mode.
export default defineConfig({
  test: {
    include: ['e2e/browser/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 120000,
    fileParallelism: false,
  },
});
