// Build-tool tests under Node: run by ctest (tools/*/tests/CMakeLists.txt), which passes the
// built tools' paths in the environment.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    environment: 'node',
    include: ['tools/**/*.test.ts'],
    testTimeout: 60_000,
  },
});
