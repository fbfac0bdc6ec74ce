// Another language than French shows none of the French interface's texts: the page's visible
// text is checked against every French text of the client that differs from its translation.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

type Tree = { [key: string]: string | Tree };

const kClient = path.join(__dirname, '../../client');

function flatten(tree: Tree, prefix = '', out = new Map<string, string>()): Map<string, string> {
  for (const [key, value] of Object.entries(tree)) {
    const name = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') out.set(name, value);
    else flatten(value, name, out);
  }
  return out;
}

function texts(language: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const part of readdirSync(kClient)) {
    try {
      flatten(JSON.parse(readFileSync(path.join(kClient, part, 'locales', `${language}.json`), 'utf8')) as Tree, '', out);
    } catch {
      // a folder without texts
    }
  }
  return out;
}

/**
 * The pieces of French text that betray an untranslated screen: each French text's fixed parts
 * (placeholders cut out) of at least two words and ten letters, unless the language gives the same
 * words somewhere (words identical in both languages, codes, units and names are left out that way).
 */
function frenchNeedles(language: string): string[] {
  const french = texts('fr');
  const other = texts(language);
  const otherAll = [...other.values()].join('\n');
  const needles = new Set<string>();
  for (const [key, text] of french) {
    if (other.get(key) === text) continue;
    for (const part of text.split(/\{\{[^}]*\}\}/)) {
      const piece = part.replace(/\s+/g, ' ').trim();
      if ((piece.match(/\p{L}/gu) ?? []).length < 10 || !/\p{L}+\s+\p{L}+/u.test(piece)) continue;
      if (otherAll.includes(piece)) continue;
      needles.add(piece);
    }
  }
  return [...needles];
}

async function visibleText(page: Page, selector: string): Promise<string> {
  return (await page.locator(selector).allInnerTexts()).join('\n').replace(/\s+/g, ' ');
}

describe('English shows no French text', () => {
  const fx = useBrowser();
  const needles = frenchNeedles('en');
  const french = (text: string) => needles.filter((needle) => text.includes(needle));
  let token = '';

  beforeAll(async () => {
    token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
  });

  async function signInInEnglish(page: Page): Promise<void> {
    await signIn(page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await page.selectOption('[data-testid=language-select]', 'en');
    await expect.poll(() => page.textContent('[data-group=main] .hv-nav__label')).toBe('Dashboard');
  }

  it('knows French when it sees it', () => {
    // The check itself: a French sentence of the interface is caught, an English one is not.
    expect(french('Le voyage démarre. Les deux champs sont optionnels. La consommation réelle et le temps de fonctionnement moteur seront calculés sur les voyages renseignés.')).not.toEqual([]);
    expect(french('Both fields are optional. Save')).toEqual([]);
  });

  it('on the boat form and the boat sheet', async () => {
    const { page, serviceOrigin: origin } = fx;
    const boats = await api<{ data: { id: string; name: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const vaillant = boats.data.find((b) => b.name === 'Le Vaillant')!;
    await signInInEnglish(page);
    await page.goto(`${origin}/armateur/bateaux/${vaillant.id}`);
    await page.waitForSelector('h1:text("Le Vaillant")');
    expect(french(await visibleText(page, '.hv-page'))).toEqual([]);
    await page.click('.hv-page >> button:text-is("Edit")');
    await page.waitForSelector('.hv-modal .hv-boat-form');
    expect(french(await visibleText(page, '.hv-modal'))).toEqual([]);
    // The ERI ship types and the power unit in English.
    const options = await page.locator('select[name=inland_vessel_type] option').allTextContents();
    expect(options).toContain('Motor freighter');
    expect(await page.locator('select[name=power_unit] option').allTextContents()).toEqual(['hp', 'kW']);
  });

  it('on the itinerary of a voyage down the Seine', async () => {
    const { page, serviceOrigin: origin } = fx;
    const boats = await api<{ data: { id: string; name: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const conflans = boats.data.find((b) => b.name === 'Ville de Conflans')!;
    const voyage = await api<{ id: string }>(origin, token, '/api/voyages', {
      method: 'POST',
      body: { boatId: conflans.id, reference: `E2E-EN-${Date.now()}`, departurePort: 'Port de Paris – Gennevilliers', arrivalPort: 'Rouen' },
    });
    await api(origin, token, `/api/voyages/${voyage.id}/planned-locks/recalculate`, { method: 'POST', body: {} });
    await signInInEnglish(page);
    await page.goto(`${origin}/armateur/voyages/${voyage.id}/itineraire`);
    await page.waitForSelector('[data-lock-id]', { timeout: 30_000 });
    // The line saying that no water data exists, in English.
    await page.waitForSelector('.hv-notice >> text=No source of water measurements is configured: no data.');
    expect(french(await visibleText(page, '.hv-page'))).toEqual([]);
  });
});
