// A boatmaster's first day with the demo fleet: the planned voyage V-yy-0105 of "Le Vaillant"
// cannot be started while V-yy-0103 runs on the boat, and says so before any reading is typed;
// the running voyage is ended, then V-yy-0105 is started with the readings as offered, each on
// the first try, at the engines' latest counters. Offline, the dialog keeps every engine's counter.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

interface ApiVoyage {
  id: string;
  reference: string;
  status: string;
  boat_id: string;
  engine_hours_start: number | null;
  engine_hours_end: number | null;
}

interface ApiEngine {
  id: string;
  label: string;
  is_main: boolean;
  is_propulsion: boolean;
  last_reading: { hours: number } | null;
}

const number = (text: string) => Number(text.replace(/\s/g, '').replace(',', '.'));

/** The hour-meters the dialog offers: the main one and one per other propulsion engine, by engine id. */
async function offeredCounters(page: Page, engines: ApiEngine[]): Promise<Record<string, number>> {
  const offered: Record<string, number> = {};
  for (const engine of engines.filter((e) => e.is_propulsion)) {
    const input = engine.is_main ? 'input[name=hours]' : `input[name="engine-${engine.id}"]`;
    offered[engine.id] = number(await page.inputValue(input));
  }
  return offered;
}

describe('the demo boatmaster starts a voyage as offered', () => {
  const fx = useBrowser();

  it('ends the running voyage, then starts V-yy-0105 on the first try with the latest counters', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const year = new Date().getUTCFullYear() % 100;
    const all = await api<{ data: ApiVoyage[] }>(origin, token, '/api/voyages?pageSize=100');
    const planned = all.data.find((v) => v.reference === `V-${year}-0105`)!;
    const running = all.data.find((v) => v.reference === `V-${year}-0103`)!;
    expect([planned?.status, running?.status]).toEqual(['planned', 'in_progress']);
    expect(running.boat_id).toBe(planned.boat_id);
    const counters = () => engines(origin, token, planned.boat_id);
    const latest = (list: ApiEngine[]) => Object.fromEntries(list.filter((e) => e.is_propulsion).map((e) => [e.id, e.last_reading?.hours ?? NaN]));

    // Every start or end that reaches the service, with its answer.
    const answers: string[] = [];
    page.on('response', (response) => {
      const path = new URL(response.url()).pathname;
      if (response.request().method() === 'POST' && /\/api\/voyages\/[^/]+\/(start|end)$/.test(path)) answers.push(`${path.split('/').pop()} ${response.status()}`);
    });

    await signIn(page, origin, kDemo.batelier, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages?status=all`);
    const plannedCard = page.locator(`.hv-voyage-card[data-voyage-id="${planned.id}"]`);
    const runningCard = page.locator(`.hv-voyage-card[data-voyage-id="${running.id}"]`);
    await plannedCard.waitFor();

    // While V-yy-0103 runs, the start is offered disabled and names it.
    const start = plannedCard.locator('button:text-is("Début voyage")');
    await expect.poll(() => start.isDisabled()).toBe(true);
    const reason = plannedCard.locator('[data-start-blocked]');
    expect(await reason.textContent()).toBe('Un autre voyage est en cours sur ce bateau.');
    expect(await reason.getAttribute('title')).toBe(`Le voyage ${running.reference} est déjà en cours sur ce bateau. Terminez-le avant d'en démarrer un autre.`);

    // The end, as offered: every counter at its engine's latest reading, never below the start.
    await runningCard.locator('button:text-is("Fin voyage")').click();
    await page.click('.hv-modal__footer >> text=Continuer');
    await page.waitForSelector('[data-readings-mode=end]');
    const beforeEnd = await counters();
    expect(await offeredCounters(page, beforeEnd)).toEqual(latest(beforeEnd));
    await page.click('.hv-modal__footer >> button:text-is("Terminer")');
    await page.waitForSelector('[data-readings-mode=end]', { state: 'detached', timeout: 20_000 });
    await page.waitForSelector(`.hv-toast >> text=Voyage ${running.reference} terminé.`);
    const maintenance = page.locator('.hv-modal__footer >> text=Compris');
    if (await maintenance.count()) await maintenance.click();

    // The start, as offered, once the boat is free.
    await expect.poll(() => start.isDisabled(), { timeout: 20_000 }).toBe(false);
    expect(await plannedCard.locator('[data-start-blocked]').count()).toBe(0);
    await start.click();
    await page.waitForSelector('[data-readings-mode=start]');
    const beforeStart = await counters();
    const offered = await offeredCounters(page, beforeStart);
    expect(offered).toEqual(latest(beforeStart));
    await page.click('.hv-modal__footer >> button:text-is("Démarrer")');
    await page.waitForURL(`**/armateur/voyages/${planned.id}`, { timeout: 20_000 });
    await page.waitForSelector(`.hv-toast >> text=Voyage ${planned.reference} démarré.`);

    expect(answers).toEqual(['end 200', 'start 204']);
    const started = await api<ApiVoyage>(origin, token, `/api/voyages/${planned.id}`);
    expect(started.status).toBe('in_progress');
    const main = beforeStart.find((e) => e.is_main)!;
    expect(Number(started.engine_hours_start)).toBe(offered[main.id]);
  });

  it('offline, offers each engine\'s counter of a boat seen on the list, not one hour field', async () => {
    const { page, context, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const boats = await api<{ data: { id: string; name: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const oise = boats.data.find((b) => b.name === 'Oise')!;
    const voyages = await api<{ data: ApiVoyage[] }>(origin, token, `/api/voyages?status=planned&boatId=${oise.id}&pageSize=100`);
    const planned = voyages.data[0];
    const list = (await engines(origin, token, oise.id)).filter((e) => e.is_propulsion);
    expect(list.length).toBeGreaterThan(1);

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    // The list reads the counters of the boats it can start, while the network is there.
    const read = page.waitForResponse((r) => r.url().includes(`/api/boats/${oise.id}/engines`) && r.ok());
    await page.goto(`${origin}/armateur/voyages?status=planned`);
    const card = page.locator(`.hv-voyage-card[data-voyage-id="${planned.id}"]`);
    await card.waitFor();
    await read;

    await context.setOffline(true);
    await card.locator('button:text-is("Début voyage")').click();
    await page.waitForSelector('[data-readings-mode=start]');
    expect(await offeredCounters(page, list)).toEqual(Object.fromEntries(list.map((e) => [e.id, e.last_reading?.hours ?? NaN])));
    const main = list.find((e) => e.is_main)!;
    expect(await page.textContent('[data-readings-mode=start]')).toContain(`Compteur — ${main.label}`);
    await context.setOffline(false);
  });
});

async function engines(origin: string, token: string, boatId: string): Promise<ApiEngine[]> {
  return (await api<{ data: ApiEngine[] }>(origin, token, `/api/boats/${boatId}/engines`)).data;
}
