// The voyages list as a first-day user meets it: its tabs styled on a first visit straight to it,
// the voyage form's buttons in sight while it scrolls, a discarded duplicate gone after a reload,
// and its filters kept by a reload.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

interface ApiVoyage {
  id: string;
  reference: string;
}

const kCacheKey = 'halovarde_rq_cache_v1';

/** The card references on the list, in their order. */
const references = (page: Page) => page.$$eval('.hv-voyage-card .hv-voyage-card__reference', (els) => els.map((e) => e.textContent ?? ''));

describe('voyages list', () => {
  const fx = useBrowser();

  it('draws its tabs in the kit\'s style on a first visit straight to the list', async () => {
    const { page, serviceOrigin: origin } = fx;
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages`);
    await page.waitForSelector('[role=tab][aria-selected=true]');
    const look = await page.$$eval('[role=tab]', (tabs) => tabs.map((tab) => {
      const style = getComputedStyle(tab);
      return { selected: tab.getAttribute('aria-selected'), background: style.backgroundColor, top: style.borderTopWidth, bottom: style.borderBottomColor, width: style.borderBottomWidth };
    }));
    const accent = await page.evaluate(() => {
      const probe = document.createElement('span');
      probe.style.color = 'var(--hv-accent)';
      document.body.append(probe);
      const colour = getComputedStyle(probe).color;
      probe.remove();
      return colour;
    });
    expect(look).toHaveLength(3);
    for (const tab of look) {
      // A native button has a grey box and borders all round.
      expect(tab.background).toBe('rgba(0, 0, 0, 0)');
      expect(tab.top).toBe('0px');
      expect(tab.width).toBe('2px');
    }
    expect(look.filter((tab) => tab.selected === 'true').map((tab) => tab.bottom)).toEqual([accent]);
  });

  it('keeps the voyage form\'s buttons in sight while the form scrolls, opens port suggestions below their field, and closes from its title bar', async () => {
    const { page, serviceOrigin: origin } = fx;
    await page.setViewportSize({ width: 1280, height: 600 });
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages`);
    await page.click('text=Nouveau voyage');
    await page.click('[data-choice=manual]');
    await page.waitForSelector('input[name=reference]');
    const create = page.locator('.hv-modal >> button:text-is("Créer")');
    const inSight = async () => {
      const box = (await create.boundingBox())!;
      return box.y >= 0 && box.y + box.height <= 600;
    };
    const scroller = await page.evaluateHandle(() => [...document.querySelectorAll('.hv-modal *')].find((e) => e.scrollHeight > e.clientHeight + 20 && getComputedStyle(e).overflowY === 'auto')!);
    expect(await scroller.evaluate((e) => !!e)).toBe(true);
    for (const to of ['top', 'bottom'] as const) {
      await scroller.evaluate((e, end) => { e.scrollTop = end === 'top' ? 0 : e.scrollHeight; }, to);
      expect(await inSight()).toBe(true);
    }
    // The port suggestions open below their field, not over its label.
    await page.fill('input[name=departurePort]', 'Rou');
    const suggestions = page.locator('.hv-suggest-field:has(input[name=departurePort]) .hv-suggestions');
    await suggestions.locator('li').first().waitFor();
    const field = (await page.locator('input[name=departurePort]').boundingBox())!;
    expect((await suggestions.boundingBox())!.y).toBeGreaterThanOrEqual(field.y + field.height);
    await page.keyboard.press('Escape');

    await page.click('.hv-modal >> button[aria-label="Fermer"]');
    await page.waitForSelector('.hv-modal', { state: 'detached' });
  });

  it('drops a voyage removed since the list was stored, as soon as the page opens again', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const boats = await api<{ data: { id: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const reference = `E2E-L-${Date.now()}`;
    const voyage = await api<ApiVoyage>(origin, token, '/api/voyages', { method: 'POST', body: { boatId: boats.data[0].id, reference, departurePort: 'Rouen', arrivalPort: 'Paris' } });
    const copy = await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}/duplicate`, { method: 'POST', body: {} });

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages?status=planned`);
    await page.waitForSelector(`[data-voyage-id="${copy.id}"]`);
    // The list with the copy is stored on this PC.
    await expect.poll(() => page.evaluate((key) => localStorage.getItem(key) ?? '', kCacheKey), { timeout: 10_000 }).toContain(copy.id);

    // The copy is discarded elsewhere; the page opens again on its stored list.
    await api(origin, token, `/api/voyages/${copy.id}/discard`, { method: 'POST', body: {} });
    await page.reload();
    await page.waitForSelector(`[data-voyage-id="${voyage.id}"]`);
    await expect.poll(() => page.locator(`[data-voyage-id="${copy.id}"]`).count(), { timeout: 10_000 }).toBe(0);
    expect((await references(page)).filter((r) => r.startsWith(reference))).toEqual([reference]);
  });

  it('keeps its status, month and boat filters in the page address, through a reload', async () => {
    const { page, serviceOrigin: origin } = fx;
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages`);
    await page.waitForSelector('select[name=month] option:nth-child(2)', { state: 'attached' });
    // Months are named in the interface language.
    const months = await page.$$eval('select[name=month] option', (options) => options.slice(1).map((o) => ({ value: (o as HTMLOptionElement).value, label: o.textContent ?? '' })));
    expect(months.length).toBeGreaterThan(0);
    for (const month of months) expect(month.label).toMatch(/^\p{Ll}+ \d{4}$/u);
    expect(months[0].label).toBe(new Intl.DateTimeFormat('fr-FR', { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(new Date(`${months[0].value}-01T00:00:00Z`)));

    const boat = await page.$eval('select[name=boat] option:nth-child(2)', (o) => (o as HTMLOptionElement).value);
    await page.selectOption('select[name=status]', 'completed');
    await page.selectOption('select[name=month]', months[0].value);
    await page.selectOption('select[name=boat]', boat);
    await page.waitForFunction((b) => new URL(location.href).searchParams.get('boat') === b, boat);
    const search = new URL(page.url()).searchParams;
    expect([search.get('status'), search.get('month'), search.get('boat')]).toEqual(['completed', months[0].value, boat]);

    // What this PC remembers is not what brings them back: the address is.
    await page.evaluate(() => {
      localStorage.removeItem('hv:filters:voyages:status');
      localStorage.removeItem('hv:filters:voyages:month');
    });
    await page.reload();
    await page.waitForSelector(`select[name=month] option[value="${months[0].value}"]`, { state: 'attached' });
    await page.waitForSelector(`select[name=boat] option[value="${boat}"]`, { state: 'attached' });
    const values = await page.$$eval('select[name=status], select[name=month], select[name=boat]', (els) => els.map((e) => (e as HTMLSelectElement).value));
    expect(values).toEqual(['completed', months[0].value, boat]);
  });
});
