// The real service for browser tests: build/service/halovarde-service on a free loopback port
// with a fresh SQLite data folder and the given client folder. Also a server that accepts
// connections and never answers, to stand for a service that hangs.
import { spawn, type ChildProcess } from 'node:child_process';
import { appendFileSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer as createNetServer, type Server, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function serviceBinary(): string {
  const buildDir = process.env.BUILD_DIR ?? 'build';
  const binary = process.env.HALOVARDE_SERVICE_BIN ?? path.resolve(repoRoot, buildDir, 'service/halovarde-service');
  if (!existsSync(binary)) {
    throw new Error(`service binary not found at ${binary}: build it with "make cpp" or set HALOVARDE_SERVICE_BIN`);
  }
  return binary;
}

/** A port that was free a moment ago on 127.0.0.1. */
export async function freePort(): Promise<number> {
  const server = createNetServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as { port: number };
  await new Promise((resolve) => server.close(resolve));
  return port;
}

export interface RunningService {
  origin: string;
  port: number;
  dataDir: string;
  stop(): Promise<void>;
}

/** Waits until the service answers /health, failing with its log if it exits or takes over 20 s. */
export async function waitForHealth(origin: string, child: ChildProcess, log: () => string): Promise<void> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`service exited with ${child.exitCode}:\n${log()}`);
    try {
      if ((await fetch(`${origin}/health`)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`service did not answer /health within 20 s:\n${log()}`);
}

/**
 * Creates the demo organisations in the data folder, every demo member with the given password
 * (`seed-demo --password-stdin`).
 */
export async function seedDemo(env: NodeJS.ProcessEnv, password: string): Promise<void> {
  const child = spawn(serviceBinary(), ['seed-demo', '--password-stdin'], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let output = '';
  child.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  child.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  child.stdin?.end(`${password}\n`);
  const code = await new Promise<number | null>((resolve) => child.once('exit', resolve));
  if (code !== 0) throw new Error(`seed-demo exited with ${code}:\n${output}`);
}

export async function startService(options: {
  clientDir: string;
  port?: number;
  demoPassword?: string;
  /** Origins the served pages may connect to besides the service (HALOVARDE_CONNECT_SOURCES). */
  connectSources?: string[];
}): Promise<RunningService> {
  const port = options.port ?? (await freePort());
  const dataDir = mkdtempSync(path.join(tmpdir(), 'halovarde-e2e-data-'));
  const origin = `http://127.0.0.1:${port}`;
  let output = '';
  const env = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HALOVARDE_LISTEN: `127.0.0.1:${port}`,
    HALOVARDE_DATA_DIR: dataDir,
    HALOVARDE_CLIENT_DIR: options.clientDir,
    HALOVARDE_LOG_REQUESTS: process.env.HALOVARDE_E2E_SERVICE_LOG ? '1' : '0',
    HALOVARDE_CONNECT_SOURCES: (options.connectSources ?? []).join(','),
  };
  if (options.demoPassword) await seedDemo(env, options.demoPassword);
  const child = spawn(serviceBinary(), ['serve'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  // HALOVARDE_E2E_SERVICE_LOG names a file that receives the service's log, requests included.
  const logFile = process.env.HALOVARDE_E2E_SERVICE_LOG;
  const collect = (chunk: Buffer) => {
    output = (output + chunk.toString()).slice(-20_000);
    if (logFile) appendFileSync(logFile, chunk);
  };
  child.stdout?.on('data', collect);
  child.stderr?.on('data', collect);
  const stop = async () => {
    if (child.exitCode === null) {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
      await exited;
      clearTimeout(timer);
    }
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    await waitForHealth(origin, child, () => output);
  } catch (err) {
    await stop();
    throw err;
  }
  return { origin, port, dataDir, stop };
}

export interface HangingServer {
  origin: string;
  port: number;
  /** Connections accepted so far. */
  connections(): number;
  stop(): Promise<void>;
}

export async function startHangingServer(): Promise<HangingServer> {
  const sockets = new Set<Socket>();
  let accepted = 0;
  const server: Server = createNetServer((socket) => {
    accepted += 1;
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => undefined);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as { port: number };
  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    connections: () => accepted,
    stop: async () => {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
