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
  },
});
