// The offline queue and the connectivity monitor in Chromium: a write made offline waits in the
// durable queue and is sent when the network comes back, with the key of its first attempt.
import { describe, expect, it } from 'vitest';
import { openHarness, useBrowser } from '../support/page.ts';

describe('offline queue', () => {
  const fx = useBrowser();

  it('queues a write made offline and sends it with the same key when the network returns', async () => {
    await fx.context.addInitScript((origin) => localStorage.setItem('halovarde_api_base', origin), fx.serviceOrigin);
    const keys: string[] = [];
    await fx.page.route('**/api/e2e-write', async (route) => {
      keys.push(route.request().headers()['idempotency-key']);
      await route.fulfill({ status: 201, contentType: 'application/json', body: '{"id":"w1"}' });
    });
    await openHarness(fx);
    // As at start-up: the monitor probes the base chosen by the selection.
    await fx.page.evaluate(async () => {
      await window.hv.resolveApiBase();
      window.hv.startConnectivityMonitor();
    });
    await expect.poll(() => fx.page.evaluate(() => window.hv.isOnline())).toBe(true);

    await fx.context.setOffline(true);
    await expect.poll(() => fx.page.evaluate(() => window.hv.isOnline())).toBe(false);
    const outcome = await fx.page.evaluate(() => window.hv.offlineMutate('POST', '/api/e2e-write', { litres: 12 }, 'Plein'));
    expect(outcome).toEqual({ status: 'queued' });
    const stored = await fx.page.evaluate(() => JSON.parse(localStorage.getItem('halovarde_sync_queue_v2') ?? '[]'));
    expect(stored).toEqual([expect.objectContaining({ method: 'POST', path: '/api/e2e-write', body: { litres: 12 }, label: 'Plein', attempts: 0 })]);
    expect(keys).toEqual([]);

    await fx.context.setOffline(false);
    await expect.poll(() => fx.page.evaluate(() => window.hv.pendingCount()), { timeout: 15_000 }).toBe(0);
    expect(keys).toEqual([stored[0].client_id]);
    expect(await fx.page.evaluate(() => window.hv.syncStatus())).toEqual({ status: 'idle' });
  });
});
