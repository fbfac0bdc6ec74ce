// The offline chaos bench: the browser test's scenario at a larger scale, run by run.sh.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    environment: 'node',
    include: ['bench/offline/**/*.run.ts'],
    testTimeout: 1_800_000,
    fileParallelism: false,
  },
});
