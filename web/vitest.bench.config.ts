import { defineConfig } from 'vitest/config';

// Benchmarks of the interface's domain code, run by `make bench` only: they print timings and
// ratios and are never part of `make test`.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/**/*.bench.ts'],
    testTimeout: 600_000,
  },
});
