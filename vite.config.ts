// Builds the client: the page shell assets/index.html, the main module and the lazily loaded
// modules under /assets/, the static images from assets/public/ and the Geist typeface at
// /fonts/geist/Geist-Variable.woff2, and the texts of each language merged from every part's
// client/<part>/locales/<lng>.json (French in the main module, the others as their own
// chunks). The output folder is HALOVARDE_CLIENT_OUT (default
// build/client). Build settings read from the environment: API_URLS, ADMIN_API_URL.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vite';
import { localeFiles, mergedLocale } from './client/core/i18n/locale-files.ts';

const here = path.dirname(fileURLToPath(import.meta.url));
const kFontUrl = '/fonts/geist/Geist-Variable.woff2';

function geistFont(): Plugin {
  const source = () =>
    readFileSync(
      path.join(here, 'node_modules/geist/dist/fonts/geist-sans/Geist-Variable.woff2'),
    );
  return {
    name: 'halovarde-geist-font',
    configureServer(server) {
      server.middlewares.use(kFontUrl, (_req, res) => {
        res.setHeader('Content-Type', 'font/woff2');
        res.end(source());
      });
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: kFontUrl.slice(1), source: source() });
    },
  };
}

const kLocaleModule = 'virtual:halovarde-locales/';

/** "virtual:halovarde-locales/<lng>": the merged texts of a language, for the build, the dev server and the tests. */
export function mergedLocales(): Plugin {
  const clientDir = path.join(here, 'client');
  return {
    name: 'halovarde-locales',
    resolveId(id) {
      return id.startsWith(kLocaleModule) ? `\0${id}` : null;
    },
    load(id) {
      if (!id.startsWith(`\0${kLocaleModule}`)) return null;
      const language = id.slice(kLocaleModule.length + 1);
      for (const file of localeFiles(clientDir, language)) this.addWatchFile(file);
      return `export default ${JSON.stringify(mergedLocale(clientDir, language))};`;
    },
  };
}

/** Build settings as compile-time constants; null means "not set at build time". */
export function buildSettings(env: NodeJS.ProcessEnv): Record<string, string> {
  const setting = (name: string) => JSON.stringify(env[name] ?? null);
  return {
    __HALOVARDE_API_URLS__: setting('API_URLS'),
    __HALOVARDE_ADMIN_API_URL__: setting('ADMIN_API_URL'),
  };
}

export default defineConfig({
  root: path.join(here, 'assets'),
  publicDir: path.join(here, 'assets/public'),
  plugins: [react(), geistFont(), mergedLocales()],
  define: buildSettings(process.env),
  server: { fs: { allow: [here] } },
  build: {
    outDir: path.resolve(here, process.env.HALOVARDE_CLIENT_OUT ?? 'build/client'),
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2022',
  },
});
