import { defineConfig } from 'vitest/config';

// Desktop end-to-end suites: the real executable under Xvfb, driven through
// WebKitGTK's WebDriver.
export default defineConfig({
  test: {
    include: ['e2e/desktop/**/*.test.ts'],
    environment: 'node',
    testTimeout: 180000,
    hookTimeout: 180000,
    fileParallelism: false,
    // expect.poll's one-second default is far too short for a real browser on a busy machine.
    expect: { poll: { timeout: 30_000 } },
  },
});
