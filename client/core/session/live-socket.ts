// The live channel: one WebSocket to /ws/messaging?token=<access token> while a token is held.
// A new token (every renewal) closes the socket and opens one with it; no token closes it. A
// socket that closes by itself is reopened after min(30 s, 1 s × 2^n) for the n-th attempt in a
// row (n from 0, back to 0 once a socket opens), except after a close with 4401 (the service
// ended the session's channel): the next token opens it again. Messages are JSON objects with
// `type`, handed to the listeners.
import { serviceOrigin } from '../api/api-base';

export const kLiveChannelPath = '/ws/messaging';
export const kReopenFirstMs = 1_000;
export const kReopenCapMs = 30_000;
export const kSessionClosedCode = 4401;

export interface LiveMessage {
  type: string;
  [field: string]: unknown;
}

/** What the channel needs of a WebSocket (the browser's satisfies it). */
export interface SocketLike {
  onopen: ((event: unknown) => void) | null;
  onclose: ((event: { code: number }) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  close(code?: number, reason?: string): void;
}

export interface LiveSocketDeps {
  /** The channel's URL for a token. */
  url(token: string): Promise<string>;
  open?(url: string): SocketLike;
  onConnected?(connected: boolean): void;
}

export interface LiveSocket {
  /** The token to open with; null closes the channel. The same token again changes nothing. */
  setToken(token: string | null): void;
  subscribe(listener: (message: LiveMessage) => void): () => void;
  connected(): boolean;
}

/** ws(s)://<service origin>/ws/messaging?token=… for an API base (the page's origin when relative). */
export function liveChannelUrl(base: string, token: string): string {
  const origin = serviceOrigin(base).replace(/^http/, 'ws');
  return `${origin}${kLiveChannelPath}?token=${encodeURIComponent(token)}`;
}

export function reopenDelayMs(attempt: number): number {
  return Math.min(kReopenCapMs, kReopenFirstMs * 2 ** Math.min(attempt, 16));
}

function parseMessage(data: unknown): LiveMessage | null {
  if (typeof data !== 'string') return null;
  try {
    const parsed: unknown = JSON.parse(data);
    const message = parsed as LiveMessage;
    return typeof parsed === 'object' && parsed !== null && typeof message.type === 'string' ? message : null;
  } catch {
    return null;
  }
}

export function createLiveSocket(deps: LiveSocketDeps): LiveSocket {
  const open = deps.open ?? ((url: string) => new WebSocket(url) as unknown as SocketLike);
  const listeners = new Set<(message: LiveMessage) => void>();
  let token: string | null = null;
  let socket: SocketLike | null = null;
  let isConnected = false;
  let attempt = 0;
  let reopenTimer: ReturnType<typeof setTimeout> | null = null;
  // Bumped whenever the token changes: a socket or a timer of an older token is left alone.
  let generation = 0;

  function setConnected(next: boolean): void {
    if (next === isConnected) return;
    isConnected = next;
    deps.onConnected?.(next);
  }

  function drop(): void {
    if (reopenTimer) clearTimeout(reopenTimer);
    reopenTimer = null;
    const old = socket;
    socket = null;
    if (old) {
      old.onopen = old.onclose = old.onmessage = null;
      old.close(1000, 'token changed');
    }
    setConnected(false);
  }

  async function connect(mine: number): Promise<void> {
    const current = token;
    if (!current) return;
    let url: string;
    try {
      url = await deps.url(current);
    } catch {
      return;
    }
    if (mine !== generation) return;
    const opened = open(url);
    socket = opened;
    opened.onopen = () => {
      attempt = 0;
      setConnected(true);
    };
    opened.onmessage = (event) => {
      const message = parseMessage(event.data);
      if (!message) return;
      for (const listener of [...listeners]) listener(message);
    };
    opened.onclose = (event) => {
      if (socket !== opened) return;
      socket = null;
      setConnected(false);
      if (event.code === kSessionClosedCode) return;
      reopenTimer = setTimeout(() => {
        reopenTimer = null;
        if (mine === generation) void connect(mine);
      }, reopenDelayMs(attempt));
      attempt += 1;
    };
  }

  return {
    setToken(next) {
      if (next === token) return;
      token = next;
      generation += 1;
      attempt = 0;
      drop();
      if (next) void connect(generation);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    connected: () => isConnected,
  };
}
