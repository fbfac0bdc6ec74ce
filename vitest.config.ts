// Client unit tests: jsdom, IndexedDB from fake-indexeddb, the build settings left unset, the
// texts merged as the build merges them.
import { defineConfig } from 'vitest/config';
import { buildSettings, mergedLocales } from './vite.config.ts';

export default defineConfig({
  define: buildSettings({}),
  plugins: [mergedLocales()],
  test: {
    environment: 'jsdom',
    include: ['client/**/*.test.{ts,tsx}'],
    setupFiles: ['client/test-support/setup.ts'],
    restoreMocks: true,
  },
});
