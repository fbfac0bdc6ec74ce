// A proxy on loopback in front of the service that loses messages as a poor network does: with
// the losses on, each request it is asked to (by default every /api/ request) is cut off before
// it reaches the service with one probability, or carried out by the service and its answer cut
// off before it reaches the page with another. The draws come from a seeded generator. With the
// service down (or being restarted) it answers 502, as a reverse proxy would. WebSocket upgrades
// are passed through untouched. `down` cuts off every request it would make lossy.
import { createServer, request as httpRequest, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { connect, type Socket } from 'node:net';

export type ProxyMode = 'clear' | 'lossy' | 'down';

export interface LossyProxyOptions {
  /** The service's port on 127.0.0.1. */
  targetPort: number;
  seed: number;
  /** Probability that a request is cut off before the service sees it. */
  dropRequests: number;
  /** Probability that the service's answer is cut off before the page gets it. */
  dropResponses: number;
  /** The requests that may be lost; by default every path under /api/. */
  lossy?(method: string, path: string): boolean;
}

export interface ProxyCounts {
  forwarded: number;
  droppedRequests: number;
  droppedResponses: number;
  /** Answered 502 because the service could not be reached. */
  unreachable: number;
}

export interface ProxyExchange {
  method: string;
  path: string;
  /** Undefined when the service gave no answer (killed, or not listening). */
  status?: number;
}

export interface LossyProxy {
  origin: string;
  port: number;
  setMode(mode: ProxyMode): void;
  counts(): ProxyCounts;
  /** Called when a request has been handed to the service, and when its answer came back. */
  onForwarded(listener: (exchange: ProxyExchange) => void): void;
  onAnswered(listener: (exchange: ProxyExchange) => void): void;
  stop(): Promise<void>;
}

/** mulberry32: a small seeded generator of numbers in [0, 1). */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
}

const apiPaths = (_method: string, path: string) => path.startsWith('/api/');

function readBody(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export async function startLossyProxy(options: LossyProxyOptions): Promise<LossyProxy> {
  const random = seededRandom(options.seed);
  const lossy = options.lossy ?? apiPaths;
  const counts: ProxyCounts = { forwarded: 0, droppedRequests: 0, droppedResponses: 0, unreachable: 0 };
  const forwardedListeners: ((exchange: ProxyExchange) => void)[] = [];
  const answeredListeners: ((exchange: ProxyExchange) => void)[] = [];
  const sockets = new Set<Socket>();
  let mode: ProxyMode = 'clear';

  const cut = (req: IncomingMessage): void => void req.socket.destroy();

  async function handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const method = req.method ?? 'GET';
    const path = req.url ?? '/';
    const body = await readBody(req);
    const mayLose = lossy(method, new URL(path, 'http://proxy').pathname);
    if (mayLose && mode === 'down') return cut(req);
    if (mayLose && mode === 'lossy' && random() < options.dropRequests) {
      counts.droppedRequests += 1;
      return cut(req);
    }
    const upstream = httpRequest({ host: '127.0.0.1', port: options.targetPort, method, path, headers: req.headers, agent: false });
    upstream.on('error', () => {
      counts.unreachable += 1;
      for (const listener of answeredListeners) listener({ method, path });
      if (res.headersSent) return cut(req);
      res.writeHead(502, { 'Content-Type': 'text/html' });
      res.end('<html><body>Bad gateway</body></html>');
    });
    upstream.on('response', async (answer) => {
      const data = await readBody(answer).catch(() => null);
      for (const listener of answeredListeners) listener({ method, path, status: data ? answer.statusCode : undefined });
      if (!data) return cut(req);
      if (mayLose && mode === 'lossy' && random() < options.dropResponses) {
        counts.droppedResponses += 1;
        return cut(req);
      }
      res.writeHead(answer.statusCode ?? 502, answer.rawHeaders);
      res.end(data);
    });
    upstream.end(body, () => {
      counts.forwarded += 1;
      for (const listener of forwardedListeners) listener({ method, path });
    });
  }

  const server: Server = createServer((req, res) => {
    handle(req, res).catch(() => cut(req));
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  server.on('upgrade', (req, socket: Socket, head: Buffer) => {
    const upstream = connect(options.targetPort, '127.0.0.1', () => {
      const lines = [`${req.method} ${req.url} HTTP/1.1`];
      for (let i = 0; i < req.rawHeaders.length; i += 2) lines.push(`${req.rawHeaders[i]}: ${req.rawHeaders[i + 1]}`);
      upstream.write(`${lines.join('\r\n')}\r\n\r\n`);
      upstream.write(head);
      upstream.pipe(socket);
      socket.pipe(upstream);
    });
    const close = () => {
      upstream.destroy();
      socket.destroy();
    };
    upstream.on('error', close);
    socket.on('error', close);
    upstream.on('close', close);
    socket.on('close', close);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as { port: number };
  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    setMode: (next) => void (mode = next),
    counts: () => ({ ...counts }),
    onForwarded: (listener) => void forwardedListeners.push(listener),
    onAnswered: (listener) => void answeredListeners.push(listener),
    stop: async () => {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
