// The itinerary screen in Chromium against the real service and the demo network: the timeline
// with its stops and arrival and their ETAs, a computed lock replaced by a nearby one with and
// without a new route, a replacement the service refuses, who is offered the replacement, and the
// line telling that no water data is available.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api as callApi, apiToken } from '../support/service-api.ts';

interface ApiLock {
  id: string;
  lock_name: string;
  lock_isrs: string;
  source: string;
}

interface ApiItinerary {
  data: (ApiLock & { segment_index: number | null; eta_planned: string | null })[];
  itinerary: { arrival_eta: string | null; stops: { id: string; segment_index: number; eta: string | null }[] };
}

interface ApiAlternative {
  isrs_code: string | null;
  name: string;
  waterway: string;
  distance_m: number;
}

const kChatou = 'Écluse de Chatou';
const kBougival = 'Écluse de Bougival';

describe('voyage itinerary', () => {
  const fx = useBrowser();
  let token = '';
  const api = <T,>(path: string, init?: { method?: string; body?: unknown }) => callApi<T>(fx.serviceOrigin, token, path, init);
  const locksOf = async (voyageId: string) => (await api<{ data: ApiLock[] }>(`/api/voyages/${voyageId}/planned-locks`)).data;

  beforeAll(async () => {
    token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
  });

  /**
   * A new planned voyage down the Seine from Gennevilliers, its itinerary computed on the demo
   * network for a demo boat: "Ville de Conflans" (38.5 m) passes every lock around Chatou, "Le
   * Vaillant" (110 m) is too large for the Bougival arm.
   */
  async function computedVoyage(boatName = 'Ville de Conflans'): Promise<{ id: string; locks: ApiLock[] }> {
    const boats = await api<{ data: { id: string; name: string }[] }>('/api/boats?pageSize=500');
    const boat = boats.data.find((b) => b.name === boatName)!;
    expect(boat).toBeTruthy();
    const voyage = await api<{ id: string }>('/api/voyages', {
      method: 'POST',
      body: { boatId: boat.id, reference: `E2E-I-${Date.now()}`, departurePort: 'Port de Paris – Gennevilliers', arrivalPort: 'Rouen' },
    });
    const computed = await api<{ ok: boolean }>(`/api/voyages/${voyage.id}/planned-locks/recalculate`, { method: 'POST', body: {} });
    expect(computed.ok).toBe(true);
    const locks = await locksOf(voyage.id);
    expect(locks[0]?.lock_name).toBe(kChatou);
    return { id: voyage.id, locks };
  }

  async function openItinerary(page: Page, voyageId: string, email: string = kDemo.owner): Promise<void> {
    await signIn(page, fx.serviceOrigin, email, fx.demoPassword);
    await page.goto(`${fx.serviceOrigin}/armateur/voyages/${voyageId}/itineraire`);
    await page.waitForSelector('[data-lock-id]');
  }

  const lockRow = (page: Page, name: string) => page.locator('[data-lock-id]', { hasText: name });

  /** The replace action of a lock: the question first, then the dialog. */
  async function openReplace(page: Page, name: string): Promise<void> {
    await lockRow(page, name).locator('button[name=replace-lock]').click();
    const question = page.locator('.hv-modal', { hasText: 'Modifier cette écluse ?' });
    expect(await question.textContent()).toContain(`Voulez-vous remplacer « ${name} » et recalculer l'itinéraire ?`);
    await question.locator('.hv-modal__footer >> text=Oui, modifier').click();
    await page.waitForSelector('[data-replace-lock] [data-alternative]');
    expect(await page.textContent('.hv-modal:has([data-replace-lock]) .hv-modal__title')).toBe('Remplacer une écluse');
    expect(await page.textContent('[data-replace-lock]')).toContain(`Remplacer « ${name} » par une autre écluse`);
  }

  async function search(page: Page, text: string, how: 'enter' | 'button'): Promise<string[]> {
    await page.fill('input[name=alternative_search]', text);
    if (how === 'enter') await page.press('input[name=alternative_search]', 'Enter');
    else await page.click('[data-replace-lock] button:text-is("Rechercher")');
    await page.waitForFunction(() => !document.querySelector('[data-replace-lock]')?.textContent?.includes('Recherche…'));
    return page.locator('[data-alternative] .hv-strong').allTextContents();
  }

  async function acknowledge(page: Page, title: string, message: string): Promise<void> {
    const alert = page.locator('.hv-modal', { hasText: title });
    await alert.waitFor({ timeout: 20_000 });
    expect(await alert.textContent()).toContain(message);
    await alert.locator('.hv-modal__footer >> text=OK').click();
    await alert.waitFor({ state: 'detached' });
  }

  it('shows each stop between the locks of its legs with its ETA, and the arrival with its own', async () => {
    const { page } = fx;
    const { id } = await computedVoyage();
    await api(`/api/voyages/${id}`, { method: 'PATCH', body: { departurePlannedAt: '2026-05-04T08:00:00.000Z' } });
    await api(`/api/voyages/${id}/stops`, { method: 'POST', body: { id: `e2e-stop-${Date.now()}`, stopType: 'loading', port: 'Conflans-Sainte-Honorine', loiPlancheHours: 3 } });
    await api(`/api/voyages/${id}/planned-locks/recalculate`, { method: 'POST', body: {} });
    const answer = await api<ApiItinerary>(`/api/voyages/${id}/planned-locks`);
    const [stop] = answer.itinerary.stops;
    expect(stop?.eta).toBeTruthy();
    expect(answer.itinerary.arrival_eta).toBeTruthy();
    const before = answer.data.filter((l) => (l.segment_index ?? 0) <= stop.segment_index).map((l) => l.id);
    const after = answer.data.filter((l) => (l.segment_index ?? 0) > stop.segment_index).map((l) => l.id);
    expect(before.length).toBeGreaterThan(0);
    expect(after.length).toBeGreaterThan(0);

    await openItinerary(page, id);
    const rows = page.locator('[data-itinerary-row]');
    await expect.poll(async () => rows.evaluateAll((els) => els.map((el) => el.getAttribute('data-lock-id') ?? el.getAttribute('data-itinerary-row'))))
      .toEqual(['departure', ...before, 'stop', ...after, 'arrival']);
    const stopRow = page.locator('[data-itinerary-row="stop"]');
    expect(await stopRow.textContent()).toContain('Conflans-Sainte-Honorine');
    expect(await stopRow.textContent()).toContain('planche 3 h');
    for (const row of [stopRow, page.locator('[data-itinerary-row="arrival"]')]) {
      const eta = await row.locator('[data-eta]').textContent();
      expect(eta).toMatch(/^ETA \d/);
    }
    expect(await page.locator('[data-itinerary-row="departure"]').textContent()).toContain('départ prévu');
  });

  it('replaces a computed lock without a new route: only coded alternatives, with waterway and km, and the search', async () => {
    const { page } = fx;
    const { id, locks } = await computedVoyage();
    const chatou = locks[0];
    const alternatives = (await api<{ data: ApiAlternative[] }>(`/api/voyages/${id}/lock-alternatives?isrs=${chatou.lock_isrs}`)).data;
    // The demo network gives Chatou neighbours with and without a code.
    expect(alternatives.some((a) => !a.isrs_code)).toBe(true);
    const coded = alternatives.filter((a) => a.isrs_code);

    await openItinerary(page, id);
    await openReplace(page, kChatou);
    expect(await page.locator('[data-alternative] .hv-strong').allTextContents()).toEqual(coded.map((a) => a.name));
    const bougival = coded.find((a) => a.name === kBougival)!;
    const km = (bougival.distance_m / 1000).toFixed(1).replace('.', ',');
    expect(await page.textContent(`[data-alternative="${bougival.isrs_code}"]`)).toBe(`${kBougival} · ${bougival.waterway} · ${km} km`);
    expect(await page.textContent('[data-replace-lock]')).toContain('Recalculer : refait l’itinéraire jusqu’à l’arrivée. Sans recalcul : substitue juste cette écluse.');
    // Nothing is sent before a lock is chosen.
    expect(await page.isDisabled('button[name=swap]')).toBe(true);

    expect(await search(page, 'zzzz', 'button')).toEqual([]);
    expect(await page.textContent('[data-replace-lock]')).toContain('Aucune écluse alternative trouvée.');
    expect(await search(page, 'bougi', 'enter')).toEqual([kBougival]);
    await page.check(`[data-alternative="${bougival.isrs_code}"] input`);
    await page.click('button[name=swap]');
    await acknowledge(page, 'Écluse remplacée', 'L’écluse a été remplacée dans l’itinéraire (sans recalcul).');

    await expect.poll(async () => page.locator('.hv-lock__name').first().textContent()).toBe(kBougival);
    expect(await lockRow(page, kBougival).textContent()).toContain('[édité]');
    const after = await locksOf(id);
    expect(after.map((l) => l.lock_name)).toEqual([kBougival, ...locks.slice(1).map((l) => l.lock_name)]);
    expect(after[0]).toMatchObject({ lock_isrs: bougival.isrs_code, source: 'manual_edit' });
  });

  it.each([
    ['Ville de Conflans', 'a new route', 'Itinéraire recalculé', "L'itinéraire a été recalculé en passant par la nouvelle écluse.", 'computed'],
    ['Le Vaillant', 'a plain swap (no route for the boat there)', 'Écluse remplacée', 'L’écluse a été remplacée dans l’itinéraire (sans recalcul).', 'manual_edit'],
  ])('replaces a lock with recalculation for %s: the service answers with %s', async (boat, _outcome, title, message, source) => {
    const { page } = fx;
    const { id } = await computedVoyage(boat);
    await openItinerary(page, id);
    await openReplace(page, kChatou);
    await page.click(`[data-alternative]:has-text("${kBougival}") input`);
    await page.click('button[name=replan]');
    await acknowledge(page, title, message);

    const after = await locksOf(id);
    expect(after[0]).toMatchObject({ lock_name: kBougival, source });
    expect(after.some((l) => l.lock_name === kChatou)).toBe(false);
    await expect.poll(async () => page.locator('.hv-lock__name').allTextContents()).toEqual(after.map((l) => l.lock_name));
    expect((await lockRow(page, kBougival).textContent())?.includes('[édité]')).toBe(source === 'manual_edit');
  });

  it('keeps the dialog open with the service\'s reason when the lock left the itinerary meanwhile, and reads the list again', async () => {
    const { page } = fx;
    const { id, locks } = await computedVoyage();
    await openItinerary(page, id);
    await openReplace(page, kChatou);
    // Another screen replaces the lock first.
    const other = (await api<{ data: ApiAlternative[] }>(`/api/voyages/${id}/lock-alternatives?isrs=${locks[0].lock_isrs}&q=suresnes`)).data[0];
    await api(`/api/voyages/${id}/swap-lock`, { method: 'POST', body: { replaceIsrs: locks[0].lock_isrs, withIsrs: other.isrs_code } });

    await page.click(`[data-alternative]:has-text("${kBougival}") input`);
    await page.click('button[name=swap]');
    await acknowledge(page, 'Recalcul impossible', "Cette écluse ne fait pas partie de l'itinéraire du voyage.");
    expect(await page.locator('[data-replace-lock]').count()).toBe(1);
    expect(await page.isDisabled('button[name=swap]')).toBe(false);
    // The list behind is read again and shows the other screen's change.
    await expect.poll(async () => page.locator('.hv-lock__name').first().textContent()).toBe(other.name);
  });

  it('offers no replacement for a lock typed by hand, to a reader or on a completed voyage, and says once that no water data exists', async () => {
    const { page } = fx;
    const { id, locks } = await computedVoyage();
    await api(`/api/voyages/${id}/planned-locks`, { method: 'POST', body: { lock_isrs: '', lock_name: 'Écluse du Moulin', waterway: null } });
    const hydro = await api<{ available: boolean; message: string }>(`/api/voyages/${id}/hydrometeo`);
    expect(hydro.available).toBe(false);

    await openItinerary(page, id);
    await lockRow(page, 'Écluse du Moulin').waitFor();
    expect(await lockRow(page, 'Écluse du Moulin').locator('button[name=replace-lock]').count()).toBe(0);
    expect(await page.locator('button[name=replace-lock]').count()).toBe(locks.length);
    const band = page.locator('.hv-notice', { hasText: hydro.message });
    await band.waitFor();
    expect(await band.count()).toBe(1);
    expect(await page.locator('[data-water]').count()).toBe(0);

    // A reader sees the itinerary without the action.
    const reader = await fx.browser.newContext({ locale: 'fr-FR' });
    try {
      const readerPage = await reader.newPage();
      await openItinerary(readerPage, id, kDemo.viewer);
      expect(await readerPage.locator('[data-lock-id]').count()).toBe(locks.length + 1);
      expect(await readerPage.locator('button[name=replace-lock]').count()).toBe(0);
    } finally {
      await reader.close();
    }

    // A completed demo voyage keeps its coded locks as they are.
    const completed = await api<{ data: { id: string }[] }>('/api/voyages?status=completed&pageSize=100');
    let closedId: string | null = null;
    for (const v of completed.data) {
      if ((await locksOf(v.id)).some((l) => /LOCKS\d/i.test(l.lock_isrs))) {
        closedId = v.id;
        break;
      }
    }
    expect(closedId).not.toBeNull();
    await page.goto(`${fx.serviceOrigin}/armateur/voyages/${closedId}/itineraire`);
    await page.waitForSelector('[data-lock-id]');
    await page.waitForSelector('text=son itinéraire est figé');
    expect(await page.locator('button[name=replace-lock]').count()).toBe(0);
  });
});
