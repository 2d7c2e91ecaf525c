import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['src/**/*.test.ts', 'test/**/*.test.ts'],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // Suites start their own servers on ephemeral loopback ports; two workers suit the machine.
    maxWorkers: 2,
  },
});
