// A boatmaster without network: the start and the end of a voyage confirmed offline wait in the
// queue, the card shows the new status at once, and each is recorded once, at the instant the
// user confirmed, when the network returns.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

interface ApiVoyage {
  id: string;
  boat_id: string;
  status: string;
  departure_actual_at: string | null;
  arrival_actual_at: string | null;
  fuel_tank_level_start_liters: number | null;
  fuel_tank_level_end_liters: number | null;
}

interface QueuedWrite {
  path: string;
  body: { actualAt?: string };
}

const queued = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('halovarde_sync_queue_v2') ?? '[]') as QueuedWrite[]);

describe('voyage start and end offline', () => {
  const fx = useBrowser();

  it('queues the start and the end, and records each once at the confirmed instant', async () => {
    const { page, context, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const running = await api<{ data: ApiVoyage[] }>(origin, token, '/api/voyages?status=in_progress&pageSize=100');
    const boats = await api<{ data: { id: string; boat_type: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const boat = boats.data.find((b) => b.boat_type !== 'barge' && !running.data.some((v) => v.boat_id === b.id))!;
    // Hour-meter figures above every counter of the boat, so that the service accepts them.
    const engines = await api<{ data: { last_reading?: { hours: number } | null }[] }>(origin, token, `/api/boats/${boat.id}/engines`);
    const last = await api<{ engine_hours: number | null }>(origin, token, `/api/boats/${boat.id}/last-readings`);
    const hours = Math.ceil(Math.max(last.engine_hours ?? 0, ...engines.data.map((e) => e.last_reading?.hours ?? 0))) + 10;
    const reference = `E2E-OFF-${Date.now()}`;
    const voyage = await api<ApiVoyage>(origin, token, '/api/voyages', { method: 'POST', body: { boatId: boat.id, reference, departurePort: 'Rouen', arrivalPort: 'Paris' } });

    // Every start or end that reaches the service, whatever the attempt.
    const arrived: string[] = [];
    page.on('requestfinished', (request) => {
      const path = new URL(request.url()).pathname;
      if (request.method() === 'POST' && /\/api\/voyages\/[^/]+\/(start|end)$/.test(path)) arrived.push(path);
    });

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages?status=all`);
    const card = page.locator('.hv-voyage-card', { hasText: reference });
    await card.waitFor();

    await context.setOffline(true);
    await card.locator('text=Début voyage').click();
    await page.waitForSelector('[data-readings-mode=start]');
    await page.fill('input[name=fuel]', '1500');
    await page.fill('input[name=hours]', String(hours));
    const beforeStart = Date.now();
    await page.click('.hv-modal__footer >> button:text-is("Démarrer")');
    await page.waitForSelector('[data-readings-mode=start]', { state: 'detached' });
    const afterStart = Date.now();
    const [start] = await queued(page);
    expect(start.path).toBe(`/api/voyages/${voyage.id}/start`);
    const startedAt = Date.parse(start.body.actualAt!);
    expect(startedAt).toBeGreaterThanOrEqual(beforeStart - 1_000);
    expect(startedAt).toBeLessThanOrEqual(afterStart);
    expect(arrived).toEqual([]);

    // Back on the list (in the page: a reload needs the network): the card runs, nothing offers a second start.
    await page.goBack();
    await card.waitFor();
    expect(await card.getAttribute('data-status')).toBe('in_progress');
    expect(await card.locator('text=Début voyage').count()).toBe(0);

    // Time passes on board before the network returns: the start keeps its own instant.
    await page.waitForTimeout(2_000);
    await context.setOffline(false);
    await expect.poll(async () => (await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`)).status, { timeout: 30_000 }).toBe('in_progress');
    await expect.poll(async () => (await queued(page)).length, { timeout: 15_000 }).toBe(0);
    const started = await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`);
    expect(Math.abs(Date.parse(started.departure_actual_at!) - startedAt)).toBeLessThan(1_000);
    expect(Number(started.fuel_tank_level_start_liters)).toBe(1500);

    // The end, offline again: the journal cannot be read, the service checks the end rule.
    await context.setOffline(true);
    await card.locator('text=Fin voyage').click();
    await page.click('.hv-modal__footer >> text=Continuer');
    await page.waitForSelector('[data-readings-mode=end]');
    await page.fill('input[name=fuel]', '1100');
    await page.fill('input[name=hours]', String(hours + 10));
    const beforeEnd = Date.now();
    await page.click('.hv-modal__footer >> button:text-is("Terminer")');
    await page.waitForSelector('[data-readings-mode=end]', { state: 'detached' });
    const [end] = await queued(page);
    expect(end.path).toBe(`/api/voyages/${voyage.id}/end`);
    const endedAt = Date.parse(end.body.actualAt!);
    expect(endedAt).toBeGreaterThanOrEqual(beforeEnd - 1_000);
    expect(await card.getAttribute('data-status')).toBe('completed');

    await page.waitForTimeout(2_000);
    await context.setOffline(false);
    await expect.poll(async () => (await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`)).status, { timeout: 30_000 }).toBe('completed');
    await expect.poll(async () => (await queued(page)).length, { timeout: 15_000 }).toBe(0);
    const ended = await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`);
    expect(Math.abs(Date.parse(ended.arrival_actual_at!) - endedAt)).toBeLessThan(1_000);
    expect(Number(ended.fuel_tank_level_end_liters)).toBe(1100);

    // Once each: one request arrived per write, and the journal holds one start and one end.
    expect(arrived).toEqual([`/api/voyages/${voyage.id}/start`, `/api/voyages/${voyage.id}/end`]);
    const events = await api<{ data: { event_type: string }[] }>(origin, token, `/api/voyages/${voyage.id}/events`);
    expect(events.data.filter((e) => e.event_type === 'voyage_start' || e.event_type === 'voyage_end').map((e) => e.event_type))
      .toEqual(['voyage_start', 'voyage_end']);
  });
});
