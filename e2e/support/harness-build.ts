// Builds the browser-test harness page into <out>/harness/ with the given build settings.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { buildSettings, mergedLocales } from '../../vite.config.ts';

const here = path.dirname(fileURLToPath(import.meta.url));

export async function buildHarness(outDir: string, env: NodeJS.ProcessEnv): Promise<void> {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: path.join(here, 'harness'),
    base: '/harness/',
    publicDir: false,
    define: buildSettings(env),
    plugins: [mergedLocales()],
    build: { outDir: path.join(outDir, 'harness'), emptyOutDir: true, target: 'es2022' },
  });
}
