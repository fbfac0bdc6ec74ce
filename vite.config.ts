// Builds the client: the page shell assets/index.html, the main module and the lazily loaded
// modules under /assets/, the static images from assets/public/ and the Geist typeface at
// /fonts/geist/Geist-Variable.woff2, and the texts of each language merged from every part's
// client/<part>/locales/<lng>.json (French in the main module, the others as their own
// chunks), and the browser's shell worker /sw.js holding this build's file list. The output
// folder is HALOVARDE_CLIENT_OUT (default build/client). Build settings read from the
// environment: API_URLS, ADMIN_API_URL, IENC_BASE_URL.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { createServer, defineConfig, type Plugin } from 'vite';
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

const kShellWorkerFile = 'sw.js';
const kShellManifestToken = /(["'`])__HALOVARDE_SHELL_MANIFEST__\1/;

function filesUnder(dir: string, prefix = ''): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesUnder(path.join(dir, entry.name), `${prefix}${entry.name}/`) : [`${prefix}${entry.name}`],
  );
}

/**
 * /sw.js, the browser's shell worker (client/core/offline/shell-worker.ts) with this build's
 * manifest: every file the build writes (the page shell, modules, styles, the typeface, the
 * images of assets/public/) and a version hashed from their names and bytes, so each build
 * has its own cache.
 */
function shellWorker(): Plugin {
  let publicDir = '';
  return {
    name: 'halovarde-shell-worker',
    apply: 'build',
    enforce: 'post',
    configResolved(config) {
      publicDir = config.publicDir;
    },
    buildStart() {
      this.emitFile({ type: 'chunk', id: path.join(here, 'client/core/offline/shell-worker.ts'), fileName: kShellWorkerFile });
    },
    generateBundle(_options, bundle) {
      const worker = bundle[kShellWorkerFile];
      if (!worker || worker.type !== 'chunk') return this.error('the shell worker was not built');
      if (!bundle['index.html']) return this.error('the page shell is not in the bundle yet');
      if (worker.imports.length > 0 || worker.dynamicImports.length > 0) return this.error('the shell worker must be a single script');
      const contents = new Map<string, string | Uint8Array>();
      for (const [name, output] of Object.entries(bundle)) {
        if (name === kShellWorkerFile || name.endsWith('.map')) continue;
        contents.set(`/${name}`, output.type === 'chunk' ? output.code : output.source);
      }
      if (publicDir) for (const name of filesUnder(publicDir)) contents.set(`/${name}`, readFileSync(path.join(publicDir, name)));
      const files = [...contents.keys()].sort();
      const hash = createHash('sha256');
      for (const file of files) hash.update(file).update('\0').update(contents.get(file)!).update('\0');
      const manifest = JSON.stringify({ version: hash.digest('hex').slice(0, 20), files });
      if (!kShellManifestToken.test(worker.code)) return this.error('the shell worker has no manifest token');
      worker.code = worker.code.replace(kShellManifestToken, JSON.stringify(manifest));
    },
  };
}

const kPageShellRoot = '<div id="root"></div>';

/**
 * login.html: the page shell with the sign-in page drawn into it at build time
 * (client/core/session/first-screen.tsx), answered for /login, so the form paints before the main
 * script has run. The drawn page is inert (the main script lifts that as it draws over it): a
 * form sent before then would carry its password in the address.
 */
function firstScreen(): Plugin {
  return {
    name: 'halovarde-first-screen',
    apply: 'build',
    enforce: 'post',
    async generateBundle(_options, bundle) {
      const shell = bundle['index.html'];
      if (!shell || shell.type !== 'asset') return this.error('the page shell is not in the bundle yet');
      const page = String(shell.source);
      if (!page.includes(kPageShellRoot)) return this.error(`the page shell has no ${kPageShellRoot}`);
      const server = await createServer({
        configFile: false,
        root: here,
        logLevel: 'error',
        appType: 'custom',
        server: { middlewareMode: true, hmr: false, ws: false },
        plugins: [react(), mergedLocales()],
        define: buildSettings(process.env),
      });
      try {
        const { renderLoginScreen } = (await server.ssrLoadModule(path.join(here, 'client/core/session/first-screen.tsx'))) as {
          renderLoginScreen: () => string;
        };
        const drawn = page.replace(kPageShellRoot, `<div id="root" inert>${renderLoginScreen()}</div>`);
        this.emitFile({ type: 'asset', fileName: 'login.html', source: drawn });
      } finally {
        await server.close();
      }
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
    __HALOVARDE_IENC_BASE_URL__: setting('IENC_BASE_URL'),
  };
}

export default defineConfig({
  root: path.join(here, 'assets'),
  publicDir: path.join(here, 'assets/public'),
  plugins: [react(), geistFont(), mergedLocales(), firstScreen(), shellWorker()],
  define: buildSettings(process.env),
  server: { fs: { allow: [here] } },
  build: {
    outDir: path.resolve(here, process.env.HALOVARDE_CLIENT_OUT ?? 'build/client'),
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2022',
  },
});
