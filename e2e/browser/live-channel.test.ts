// The live channel in Chromium against the real service: opened with the access token once
// signed in, and reopened with the renewed token when the renewal timer renews it.
import type { WebSocket } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api } from '../support/service-api.ts';

describe('live channel', () => {
  const fx = useBrowser();

  it('opens with the access token and reopens with each renewed one', async () => {
    const sockets: WebSocket[] = [];
    fx.page.on('websocket', (socket) => sockets.push(socket));
    const tokenOf = (socket: WebSocket) => new URL(socket.url()).searchParams.get('token') ?? '';
    await fx.page.clock.install();
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await expect.poll(() => sockets.length).toBe(1);
    expect(new URL(sockets[0].url()).pathname).toBe('/ws/messaging');
    // A renewed token differs from the first only once a second has passed.
    await fx.page.waitForTimeout(1_100);

    // Past the renewal time of a 15-minute token (a minute before it expires).
    await fx.page.clock.fastForward('14:30');
    await expect.poll(() => sockets.length, { timeout: 15_000 }).toBe(2);
    const [first, second] = sockets.map(tokenOf);
    expect(second).not.toBe(first);
    await expect.poll(() => sockets[0].isClosed()).toBe(true);
    expect(sockets[1].isClosed()).toBe(false);
    await expect(api(fx.serviceOrigin, second, '/api/me')).resolves.toMatchObject({ user: { email: kDemo.owner } });
  });
});
