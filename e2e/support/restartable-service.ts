// The real service as a crash test needs it: its own data folder with the demo organisations,
// a fixed loopback port, and a kill (SIGKILL, no chance to finish anything) followed by a start
// on the same port and the same data folder.
import { spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { freePort, seedDemo, serviceBinary, waitForHealth } from './processes.ts';

export interface RestartableService {
  origin: string;
  port: number;
  dataDir: string;
  /** SIGKILL, then a start on the same port and data folder once /health answers. */
  killAndRestart(): Promise<void>;
  kills(): number;
  stop(): Promise<void>;
}

export async function startRestartableService(options: { clientDir: string; demoPassword: string; env?: NodeJS.ProcessEnv }): Promise<RestartableService> {
  const port = await freePort();
  const dataDir = mkdtempSync(path.join(tmpdir(), 'halovarde-e2e-crash-'));
  const origin = `http://127.0.0.1:${port}`;
  const env = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HALOVARDE_LISTEN: `127.0.0.1:${port}`,
    HALOVARDE_DATA_DIR: dataDir,
    HALOVARDE_CLIENT_DIR: options.clientDir,
    HALOVARDE_LOG_REQUESTS: process.env.HALOVARDE_E2E_SERVICE_LOG ? '1' : '0',
    ...options.env,
  };
  await seedDemo(env, options.demoPassword);
  let output = '';
  let child: ChildProcess;
  let kills = 0;

  async function start(): Promise<void> {
    child = spawn(serviceBinary(), ['serve'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    // HALOVARDE_E2E_SERVICE_LOG names a file that receives the log of every run, as for startService.
    const logFile = process.env.HALOVARDE_E2E_SERVICE_LOG;
    const collect = (chunk: Buffer) => {
      output = (output + chunk.toString()).slice(-20_000);
      if (logFile) appendFileSync(logFile, chunk);
    };
    child.stdout?.on('data', collect);
    child.stderr?.on('data', collect);
    await waitForHealth(origin, child, () => output);
  }

  async function end(signal: NodeJS.Signals): Promise<void> {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill(signal);
    await exited;
  }

  await start();
  return {
    origin,
    port,
    dataDir,
    async killAndRestart() {
      kills += 1;
      await end('SIGKILL');
      await start();
    },
    kills: () => kills,
    async stop() {
      await end('SIGTERM');
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
