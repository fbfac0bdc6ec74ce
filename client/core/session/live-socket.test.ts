import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLiveSocket, liveChannelUrl, type LiveMessage, type SocketLike } from './live-socket';

class FakeSocket implements SocketLike {
  onopen: SocketLike['onopen'] = null;
  onclose: SocketLike['onclose'] = null;
  onmessage: SocketLike['onmessage'] = null;
  closedWith: number | null = null;
  constructor(readonly url: string) {}
  close(code?: number) {
    this.closedWith = code ?? 1000;
  }
}

describe('live channel', () => {
  let sockets: FakeSocket[];
  let connected: boolean[];
  const channel = () =>
    createLiveSocket({
      url: async (token) => `ws://svc/ws/messaging?token=${token}`,
      open: (url) => {
        const socket = new FakeSocket(url);
        sockets.push(socket);
        return socket;
      },
      onConnected: (value) => connected.push(value),
    });
  const last = () => sockets.at(-1)!;

  beforeEach(() => {
    vi.useFakeTimers();
    sockets = [];
    connected = [];
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['http://127.0.0.1:8080', 'ws://127.0.0.1:8080/ws/messaging?token=a%2Bb'],
    ['https://svc.example/', 'wss://svc.example/ws/messaging?token=a%2Bb'],
  ])('builds the URL on the service origin %s', (base, url) => {
    expect(liveChannelUrl(base, 'a+b')).toBe(url);
  });

  it('reopens with each renewed token and closes when signed out', async () => {
    const live = channel();
    live.setToken('t1');
    await vi.advanceTimersByTimeAsync(0);
    last().onopen?.({});
    live.setToken('t2');
    await vi.advanceTimersByTimeAsync(0);
    expect(sockets.map((s) => [s.url.split('token=')[1], s.closedWith])).toEqual([['t1', 1000], ['t2', null]]);
    last().onopen?.({});
    live.setToken('t2');
    live.setToken(null);
    expect(last().closedWith).toBe(1000);
    expect(sockets).toHaveLength(2);
    expect(connected).toEqual([true, false, true, false]);
  });

  it('reopens a dropped socket after 1 s doubling to 30 s, back to 1 s once open; not after 4401', async () => {
    const live = channel();
    live.setToken('t1');
    await vi.advanceTimersByTimeAsync(0);
    for (const wait of [1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000]) {
      last().onclose?.({ code: 1006 });
      const opened = sockets.length;
      await vi.advanceTimersByTimeAsync(wait - 1);
      expect(sockets).toHaveLength(opened);
      await vi.advanceTimersByTimeAsync(1);
      expect(sockets).toHaveLength(opened + 1);
    }
    last().onopen?.({});
    last().onclose?.({ code: 1006 });
    await vi.advanceTimersByTimeAsync(1_000);
    const count = sockets.length;
    last().onopen?.({});
    last().onclose?.({ code: 4401 });
    await vi.advanceTimersByTimeAsync(600_000);
    expect(sockets).toHaveLength(count);
    live.setToken('t2');
    await vi.advanceTimersByTimeAsync(0);
    expect(sockets).toHaveLength(count + 1);
  });

  it('hands the JSON messages with a type to the listeners', async () => {
    const live = channel();
    const seen: LiveMessage[] = [];
    live.subscribe((message) => seen.push(message));
    live.setToken('t1');
    await vi.advanceTimersByTimeAsync(0);
    for (const data of ['{"type":"voyage_changed","voyage_id":"v1"}', 'not json', '{"no":"type"}', '[1]']) last().onmessage?.({ data });
    expect(seen).toEqual([{ type: 'voyage_changed', voyage_id: 'v1' }]);
  });
});
