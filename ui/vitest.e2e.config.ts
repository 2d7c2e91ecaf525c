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
    // expect.poll's one-second default is far too short for a real browser on a busy machine.
    expect: { poll: { timeout: 30_000 } },
  },
});
