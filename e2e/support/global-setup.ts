// Once per browser-test run: a client folder holding the built client and the test harness
// (built with API_URLS naming a hanging server first and the service second), the real service
// serving it on a free port with a fresh data folder, and the hanging server.
import { cpSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { build } from 'vite';
import type { TestProject } from 'vitest/node';
import { buildHarness } from './harness-build.ts';
import { freePort, repoRoot, startHangingServer, startService } from './processes.ts';
import { recordSecret } from './test-logs.ts';

export interface E2eContext {
  serviceOrigin: string;
  hangingOrigin: string;
  /** The folder holding the built client and the harness the service serves, for tests that start a
   * service of their own (a test that changes a file puts it back). */
  clientDir: string;
  /** The password of every demo member (see `seed-demo`). */
  demoPassword: string;
}

/** Every demo member signs in with this password in the browser tests. */
export const kDemoPassword = 'e2e-demo-password-2025';

declare module 'vitest' {
  export interface ProvidedContext {
    e2e: E2eContext;
  }
}

async function builtClient(into: string): Promise<void> {
  const built = path.resolve(repoRoot, process.env.BUILD_DIR ?? 'build', 'client');
  if (existsSync(path.join(built, 'index.html')) && existsSync(path.join(built, 'assets'))) {
    cpSync(built, into, { recursive: true });
    return;
  }
  process.env.HALOVARDE_CLIENT_OUT = into;
  await build({ configFile: path.join(repoRoot, 'vite.config.ts'), logLevel: 'warn' });
}

export default async function setup(project: TestProject) {
  recordSecret('password', kDemoPassword);
  const clientDir = mkdtempSync(path.join(tmpdir(), 'halovarde-e2e-client-'));
  const hanging = await startHangingServer();
  const port = await freePort();
  const serviceOrigin = `http://127.0.0.1:${port}`;
  await builtClient(clientDir);
  await buildHarness(clientDir, { API_URLS: `${hanging.origin}, ${serviceOrigin}/` });
  // The harness is built to call the hanging server too, and the maps read their background
  // from the public tile services (answered by the map tests themselves): the pages' policy must
  // let them.
  const connectSources = [hanging.origin, 'https://tile.openstreetmap.org', 'https://server.arcgisonline.com'];
  const service = await startService({ clientDir, port, demoPassword: kDemoPassword, connectSources });
  project.provide('e2e', { serviceOrigin, hangingOrigin: hanging.origin, clientDir, demoPassword: kDemoPassword });
  return async () => {
    await service.stop();
    await hanging.stop();
    rmSync(clientDir, { recursive: true, force: true });
  };
}
