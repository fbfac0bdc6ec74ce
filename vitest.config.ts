// Client unit tests: jsdom, IndexedDB from fake-indexeddb, the build settings left unset.
import { defineConfig } from 'vitest/config';
import { buildSettings } from './vite.config.ts';

export default defineConfig({
  define: buildSettings({}),
  test: {
    environment: 'jsdom',
    include: ['client/**/*.test.{ts,tsx}'],
    setupFiles: ['client/test-support/setup.ts'],
    restoreMocks: true,
  },
});
