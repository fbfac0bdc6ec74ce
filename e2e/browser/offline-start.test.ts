// The browser client after one visit: a reload without network opens it from the shell worker's
// cache (the page shell and this build's files, never an answer of the service), signed in from
// the stored session with the stored lists, and a write queued meanwhile is sent once when the
// network returns; a newer build's worker replaces the older one and its cache at once.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

const shellCaches = (page: Page) => page.evaluate(async () => (await caches.keys()).filter((name) => name.startsWith('halovarde-shell-')));
const buildMark = (page: Page) => page.evaluate(() => document.querySelector('meta[name=e2e-build]')?.getAttribute('content') ?? null);

interface ApiVoyage {
  id: string;
  status: string;
}

describe('starting the browser client offline', () => {
  const fx = useBrowser();

  it('opens from the shell worker without network and sends the queued start once when it returns', async () => {
    const { page, context, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const running = await api<{ data: { boat_id: string }[] }>(origin, token, '/api/voyages?status=in_progress&pageSize=100');
    const boats = await api<{ data: { id: string; boat_type: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const boat = boats.data.find((b) => b.boat_type !== 'barge' && !running.data.some((v) => v.boat_id === b.id))!;
    const reference = `E2E-SW-${Date.now()}`;
    const voyage = await api<ApiVoyage>(origin, token, '/api/voyages', { method: 'POST', body: { boatId: boat.id, reference, departurePort: 'Rouen', arrivalPort: 'Paris' } });

    // The status of every start that reached the service.
    const starts: number[] = [];
    page.on('response', (response) => {
      const request = response.request();
      if (request.method() === 'POST' && new URL(request.url()).pathname === `/api/voyages/${voyage.id}/start`) starts.push(response.status());
    });

    // One visit: the worker takes the page over and the list is stored.
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages?status=all`);
    const card = page.locator(`[data-voyage-id="${voyage.id}"]`);
    await card.waitFor();
    await page.waitForFunction(() => !!navigator.serviceWorker?.controller, null, { timeout: 30_000 });
    await expect.poll(() => page.evaluate(() => localStorage.getItem('halovarde_rq_cache_v1') ?? ''), { timeout: 10_000 }).toContain(voyage.id);

    // Reloaded without network: the shell, signed in, with the stored list.
    await context.setOffline(true);
    await page.reload();
    await page.waitForSelector('nav.hv-nav', { timeout: 20_000 });
    await card.waitFor();
    expect(await page.evaluate(() => navigator.onLine)).toBe(false);

    // The worker's caches hold the shell and the build's files, never the service's answers.
    const kept = await page.evaluate(async () => {
      const paths: string[] = [];
      for (const name of await caches.keys()) {
        for (const request of await (await caches.open(name)).keys()) paths.push(new URL(request.url).pathname);
      }
      return paths;
    });
    expect(kept).toContain('/index.html');
    expect(kept.some((p) => p.startsWith('/assets/'))).toBe(true);
    expect(kept.filter((p) => p.startsWith('/api/') || p === '/health')).toEqual([]);

    // A start confirmed offline waits in the queue.
    await card.locator('text=Début voyage').click();
    await page.waitForSelector('[data-readings-mode=start]');
    await page.click('.hv-modal__footer >> button:text-is("Démarrer")');
    await page.waitForSelector('[data-readings-mode=start]', { state: 'detached' });
    await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem('halovarde_sync_queue_v2') ?? '[]').length)).toBe(1);
    expect(starts).toEqual([]);

    // The network returns: the start is sent, once.
    await context.setOffline(false);
    await expect.poll(async () => (await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`)).status, { timeout: 30_000 }).toBe('in_progress');
    await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem('halovarde_sync_queue_v2') ?? '[]').length), { timeout: 15_000 }).toBe(0);
    // The page started without its access token: a first try may be refused until the session is
    // renewed through its cookie; the start itself is accepted once.
    expect(starts.filter((status) => status !== 401)).toEqual([204]);
    const events = await api<{ data: { event_type: string }[] }>(origin, token, `/api/voyages/${voyage.id}/events`);
    expect(events.data.filter((e) => e.event_type === 'voyage_start')).toHaveLength(1);
  });

  it('takes a newer build at the next visit online, drops the older cache, and opens the newer one offline', async () => {
    const { page, context, serviceOrigin: origin, clientDir } = fx;
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.waitForFunction(() => !!navigator.serviceWorker?.controller, null, { timeout: 30_000 });
    const [first] = await shellCaches(page);
    expect(first).toMatch(/^halovarde-shell-[0-9a-f]+$/);

    // A new build: another page shell and a worker with another version.
    const files = { index: path.join(clientDir, 'index.html'), worker: path.join(clientDir, 'sw.js') };
    const original = { index: readFileSync(files.index, 'utf8'), worker: readFileSync(files.worker, 'utf8') };
    const version = first.slice('halovarde-shell-'.length);
    try {
      writeFileSync(files.index, original.index.replace('<head>', '<head><meta name="e2e-build" content="next" />'));
      writeFileSync(files.worker, original.worker.replaceAll(version, `${version}0e2e`));
      // Online, the page comes from the network, never from the older build's cache.
      await expect.poll(async () => {
        await page.reload();
        return buildMark(page);
      }, { timeout: 15_000 }).toBe('next');
      await expect.poll(() => shellCaches(page), { timeout: 30_000 }).toEqual([`halovarde-shell-${version}0e2e`]);

      await context.setOffline(true);
      await page.reload();
      await page.waitForSelector('nav.hv-nav', { timeout: 20_000 });
      expect(await buildMark(page)).toBe('next');
      await context.setOffline(false);
    } finally {
      writeFileSync(files.index, original.index);
      writeFileSync(files.worker, original.worker);
    }
  });
});
