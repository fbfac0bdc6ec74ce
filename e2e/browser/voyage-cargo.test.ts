// The voyage form's cargo and dangerous-goods fields in Chromium against the real service and its
// reference lists: picked goods and UN number are stored with the cones and the emergency phone,
// the declaration data opens by itself on editing, and typing over the cargo drops its codes.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

interface StoredVoyage {
  id: string;
  reference: string;
  cargo_type: string | null;
  cargo_hs_code: string | null;
  cargo_nst_code: string | null;
  cargo_adn_un_number: string | null;
  cargo_hazard_cones: number | null;
  hazard_cones_effective: number | null;
  emergency_phone: string | null;
  crew_count_actual: number | null;
  composition_override: string | null;
}

interface GoodsCode {
  code: string;
  nst_code: string | null;
  name_fr: string;
}

/** Types into a search field and waits until the suggestions answer for that text. */
async function typeAndWait(page: Page, input: string, text: string, row: string): Promise<void> {
  await page.fill(input, '');
  await page.locator(input).pressSequentially(text);
  await page.locator(`.hv-suggest-field:has(${input}) .hv-suggestions li[role=option]`, { hasText: row }).first().waitFor();
}

describe('voyage cargo and dangerous goods', () => {
  const fx = useBrowser();

  it('stores picked goods codes, UN number, cones and phone; typing over the cargo drops its codes', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    // The reference lists of the service hold the goods codes and ADN entries searched below.
    const goods = await api<{ results: GoodsCode[] }>(origin, token, '/api/srs/hscode/search?q=froment');
    const wheat = goods.results[0];
    expect(wheat).toMatchObject({ code: '1001', nst_code: expect.any(String) });
    const petrol = (await api<{ results: { un_number: string; proper_shipping_name_fr: string; hazard_cones: number }[] }>(
      origin, token, '/api/nomenclatures/adn/search?q=1203&limit=15')).results[0];
    expect(petrol.un_number).toBe('1203');
    const boats = await api<{ data: { id: string; boat_type: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const boat = boats.data.find((b) => b.boat_type !== 'barge')!;
    const reference = `E2E-ADN-${Date.now()}`;

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages`);
    await page.waitForSelector('.hv-voyage-card');
    await page.click('text=Nouveau voyage');
    await page.click('[data-choice=manual]');
    await page.selectOption('select[name=boatId]', boat.id);
    await page.fill('input[name=reference]', reference);
    await page.fill('input[name=departurePort]', 'Rouen');
    await page.fill('input[name=arrivalPort]', 'Gennevilliers');

    // The cargo: picked with the keyboard, shown with its two codes.
    await typeAndWait(page, 'input[name=cargoType]', 'froment', wheat.name_fr);
    await page.press('input[name=cargoType]', 'ArrowDown');
    await page.press('input[name=cargoType]', 'Enter');
    expect(await page.inputValue('input[name=cargoType]')).toBe(wheat.name_fr);
    expect(await page.locator('.hv-suggestions').count()).toBe(0);
    expect(await page.textContent('[data-cargo-codes]')).toBe(`HS ${wheat.code}NST ${wheat.nst_code}`);

    // The declaration data is folded on a new voyage; its NST line follows the cargo field.
    expect(await page.locator('[data-nst-line]').count()).toBe(0);
    await page.click('[data-declaration] >> text=Données BICS / ERINOT');
    expect(await page.textContent('[data-nst-line]')).toBe(`Code marchandise NST : ${wheat.nst_code} ${wheat.name_fr}`);

    // The dangerous goods: picked with the mouse, then the cones overridden.
    expect(await page.locator('input[name=emergencyPhone]').count()).toBe(0);
    await typeAndWait(page, 'input[name=adnSearch]', '1203', 'UN 1203');
    const row = page.locator('[data-adn-field] .hv-suggestions li[role=option]', { hasText: 'UN 1203' }).first();
    expect(await row.textContent()).toContain('Classe 3');
    await row.click();
    expect(await page.textContent('[data-adn-un]')).toBe('UN 1203');
    expect(await page.inputValue('select[name=cargoHazardCones]')).toBe(String(petrol.hazard_cones));
    await page.selectOption('select[name=cargoHazardCones]', '2');
    expect(await page.locator('select[name=cargoHazardCones] option').allTextContents()).toEqual(['0 cône', '1 cône', '2 cônes', '3 cônes']);

    // A dangerous cargo is not saved without its emergency phone.
    await page.click('.hv-modal__footer >> text=Créer');
    await page.waitForSelector(".hv-modal >> text=Le téléphone d'urgence ADN est obligatoire pour une cargaison dangereuse.");
    await page.fill('input[name=emergencyPhone]', ' +33 1 45 42 59 59 ');
    await page.fill('input[name=crewCountActual]', '4');
    await page.fill('input[name=compositionOverride]', '  Automoteur seul ');
    await page.click('.hv-modal__footer >> text=Créer');
    await page.waitForSelector('.hv-modal', { state: 'detached', timeout: 30_000 });

    const listed = await api<{ data: StoredVoyage[] }>(origin, token, '/api/voyages?status=planned&pageSize=100');
    const id = listed.data.find((v) => v.reference === reference)!.id;
    const created = await api<StoredVoyage>(origin, token, `/api/voyages/${id}`);
    expect(created).toMatchObject({
      cargo_type: wheat.name_fr, cargo_hs_code: wheat.code, cargo_nst_code: wheat.nst_code, cargo_adn_un_number: '1203',
      cargo_hazard_cones: 2, hazard_cones_effective: 2, emergency_phone: '+33 1 45 42 59 59', crew_count_actual: 4,
      composition_override: 'Automoteur seul',
    });

    // Editing opens the declaration data at once; typing over the cargo drops both codes.
    const card = page.locator('.hv-voyage-card', { hasText: reference });
    await card.locator('text=Modifier').click();
    await page.waitForSelector('[data-nst-line]');
    expect(await page.textContent('[data-adn-un]')).toBe('UN 1203');
    expect(await page.inputValue('input[name=emergencyPhone]')).toBe('+33 1 45 42 59 59');
    await page.locator('input[name=cargoType]').press('End');
    await page.locator('input[name=cargoType]').pressSequentially(' dur');
    expect(await page.locator('[data-cargo-codes]').count()).toBe(0);
    expect(await page.textContent('[data-nst-line]')).toContain('non normalisé');
    await page.click('.hv-modal__footer >> text=Enregistrer');
    await page.waitForSelector('.hv-modal', { state: 'detached', timeout: 30_000 });
    const edited = await api<StoredVoyage>(origin, token, `/api/voyages/${id}`);
    expect(edited).toMatchObject({
      cargo_type: `${wheat.name_fr} dur`, cargo_hs_code: null, cargo_nst_code: null, cargo_adn_un_number: '1203', cargo_hazard_cones: 2,
    });
  });

  it('offers the goods names in the stop dialog and keeps the name only', async () => {
    const { page, serviceOrigin: origin } = fx;
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages`);
    await page.waitForSelector('.hv-voyage-card');
    await page.click('text=Nouveau voyage');
    await page.click('[data-choice=manual]');
    await page.click('[data-draft-stops] >> text=Ajouter une escale');
    await page.fill('input[name=stop_port]', 'Rouen');
    await typeAndWait(page, 'input[name=stop_cargo_type]', 'orge', 'Orge');
    // Escape closes the list, not the stop dialog.
    await page.press('input[name=stop_cargo_type]', 'Escape');
    expect(await page.locator('[data-stop-dialog] .hv-suggestions').count()).toBe(0);
    expect(await page.locator('[data-stop-dialog]').count()).toBe(1);
    await page.press('input[name=stop_cargo_type]', 'ArrowDown');
    await page.click('[data-stop-dialog] .hv-suggestions li[role=option]:has-text("Orge")');
    expect(await page.inputValue('input[name=stop_cargo_type]')).toBe('Orge');
    expect(await page.locator('[data-stop-dialog] [data-cargo-codes]').count()).toBe(0);
    await page.click('.hv-modal:has([data-stop-dialog]) .hv-modal__footer >> text=Enregistrer');
    await page.waitForSelector('[data-stop-dialog]', { state: 'detached' });
    expect(await page.textContent('[data-draft-stops] .hv-stop')).toContain('Orge');
  });

  it('fixes the charterer\'s fields of a voyage done for a charterer, and the dangerous goods of a completed one', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const planned = (await api<{ data: StoredVoyage[] }>(origin, token, '/api/voyages?status=planned&pageSize=100')).data[0];
    const completed = (await api<{ data: StoredVoyage[] }>(origin, token, '/api/voyages?status=completed&pageSize=100')).data[0];
    // The demo holds no voyage done for a charterer: the service's answer for this one gains the two fields.
    await page.route((url) => url.pathname === `/api/voyages/${planned.id}`, async (route) => {
      const response = await route.fetch();
      const voyage = { ...(await response.json()), charter_affreteur_name: 'Céréales du Bassin', charter_contract_reference: 'CA-26-014' };
      await route.fulfill({ response, json: voyage });
    });
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    const disabled = async (names: string[]) =>
      Object.fromEntries(await Promise.all(names.map(async (n) => [n, await page.locator(`.hv-modal [name=${n}]`).isDisabled()])));

    await page.goto(`${origin}/armateur/voyages?status=planned`);
    await page.locator(`.hv-voyage-card[data-voyage-id="${planned.id}"] >> text=Modifier`).click();
    await page.waitForSelector('.hv-modal >> text=Voyage affrété · Céréales du Bassin');
    expect(await page.textContent('.hv-modal')).toContain('Le contrat, le bateau, les ports et la cargaison sont fixés par le contrat de l’affréteur.');
    expect(await page.textContent('[data-charter-contract]')).toBe('Contrat associéContrat affrété CA-26-014 · Céréales du Bassin');
    expect(await disabled(['boatId', 'departurePort', 'arrivalPort', 'cargoType', 'cargoTonnagePlanned', 'draughtActualM', 'notes'])).toEqual({
      boatId: true, departurePort: true, arrivalPort: true, cargoType: true, cargoTonnagePlanned: true, draughtActualM: false, notes: false,
    });
    await page.click('.hv-modal__footer >> text=Annuler');
    await page.waitForSelector('.hv-modal', { state: 'detached' });

    await page.goto(`${origin}/armateur/voyages?status=completed`);
    await page.locator(`.hv-voyage-card[data-voyage-id="${completed.id}"] >> text=Modifier`).click();
    await page.waitForSelector('.hv-modal >> text=le bateau, les ports et le tirant d\'eau sont figés');
    if ((await page.locator('[data-nst-line]').count()) === 0) await page.click('[data-declaration] >> text=Données BICS / ERINOT');
    expect(await disabled(['cargoType', 'adnSearch', 'crewCountActual', 'compositionOverride'])).toEqual({
      cargoType: true, adnSearch: true, crewCountActual: false, compositionOverride: false,
    });
  });
});
