// The voyages screens in Chromium against the real service and the demo organisation: a voyage
// entered by hand with two stops appears in the list; it is started and ended with readings.
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

interface ApiVoyage {
  id: string;
  reference: string;
  status: string;
  boat_id: string;
  fuel_tank_level_start_liters: number | null;
  fuel_tank_level_end_liters: number | null;
  engine_hours_start: number | null;
  engine_hours_end: number | null;
}

describe('voyages', () => {
  const fx = useBrowser();

  it('creates a voyage with two stops, then starts and ends it with readings', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    // A boat with no running voyage, so that the start is allowed.
    const running = await api<{ data: ApiVoyage[] }>(origin, token, '/api/voyages?status=in_progress&pageSize=100');
    const boats = await api<{ data: { id: string; name: string; boat_type: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const boat = boats.data.find((b) => b.boat_type !== 'barge' && !running.data.some((v) => v.boat_id === b.id))!;
    expect(boat).toBeTruthy();
    const reference = `E2E-${Date.now()}`;

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages`);
    await page.waitForSelector('.hv-voyage-card');
    expect(await page.textContent('h1')).toBe('Voyages');

    await page.click('text=Nouveau voyage');
    await page.click('[data-choice=manual]');
    await page.click('.hv-modal__footer >> text=Créer');
    await page.waitForSelector('.hv-modal >> text=Bateau et référence sont requis');
    await page.selectOption('select[name=boatId]', boat.id);
    await page.fill('input[name=reference]', reference);
    await page.fill('input[name=departurePort]', 'Rouen');
    await page.fill('input[name=arrivalPort]', 'Gennevilliers');
    await page.fill('input[name=cargoType]', 'Sable');
    await page.fill('input[name=cargoTonnagePlanned]', '650');
    // Escape in the stop dialog closes that dialog only.
    await page.click('[data-draft-stops] >> text=Ajouter une escale');
    await page.waitForSelector('[data-stop-dialog]');
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-stop-dialog]', { state: 'detached' });
    expect(await page.inputValue('input[name=reference]')).toBe(reference);
    for (const [type, port, surestaries] of [['loading', 'Rouen', '2,5'], ['unloading', 'Gennevilliers', '']] as const) {
      await page.click('[data-draft-stops] >> text=Ajouter une escale');
      await page.click(`[data-stop-dialog] button[name=stop-type-${type}]`);
      await page.fill('input[name=stop_port]', port);
      if (surestaries) await page.fill('input[name=stop_surestaries]', surestaries);
      await page.click('.hv-modal:has([data-stop-dialog]) .hv-modal__footer >> text=Enregistrer');
      await page.waitForSelector('[data-stop-dialog]', { state: 'detached' });
    }
    expect(await page.locator('[data-draft-stops] .hv-stop').count()).toBe(2);
    await page.click('.hv-modal__footer >> text=Créer');
    await page.waitForSelector('.hv-modal', { state: 'detached', timeout: 30_000 });
    const card = page.locator('.hv-voyage-card', { hasText: reference });
    await card.waitFor();
    expect(await card.textContent()).toContain('Rouen → Gennevilliers · Sable (650 t)');

    const listed = await api<{ data: ApiVoyage[] }>(origin, token, '/api/voyages?status=planned&pageSize=100');
    const voyage = listed.data.find((v) => v.reference === reference)!;
    const stops = await api<{ data: { stop_type: string; port: string; surestaries_hours: number | null }[] }>(origin, token, `/api/voyages/${voyage.id}/stops`);
    expect(stops.data.map((s) => [s.stop_type, s.port, s.surestaries_hours])).toEqual([['loading', 'Rouen', 2.5], ['unloading', 'Gennevilliers', null]]);

    // Start with a tank level and the prefilled hour-meter.
    await card.locator('text=Début voyage').click();
    await page.waitForSelector('[data-readings-mode=start]');
    await page.fill('input[name=fuel]', '1500');
    const startHoursText = await page.inputValue('input[name=hours]');
    const startHours = startHoursText ? Number(startHoursText.replace(',', '.')) : 1000;
    if (!startHoursText) await page.fill('input[name=hours]', '1000');
    await page.click('.hv-modal__footer >> button:text-is("Démarrer")');
    await page.waitForURL(`**/armateur/voyages/${voyage.id}`);
    const started = await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`);
    expect(started.status).toBe('in_progress');
    expect(Number(started.fuel_tank_level_start_liters)).toBe(1500);

    // End: the confirmation, then litres used and hours below the start refused before sending.
    await page.goto(`${origin}/armateur/voyages`);
    const running2 = page.locator('.hv-voyage-card', { hasText: reference });
    await running2.locator('text=Fin voyage').click();
    await page.waitForSelector('.hv-modal >> text=Fin voyage ?');
    await page.click('.hv-modal__footer >> text=Continuer');
    await page.waitForSelector('[data-readings-mode=end]');
    expect(await page.textContent('[data-readings-mode=end]')).toContain('Niveau gazole au départ : 1');
    await page.click('[data-readings-mode=end] >> text=Conso (L)');
    await page.fill('input[name=consumed]', '200');
    expect(await page.textContent('[data-arrival-level]')).toMatch(/niveau d'arrivée : 1\s?300 L/);
    await page.fill('input[name=hours]', String(startHours - 1).replace('.', ','));
    await page.click('.hv-modal__footer >> button:text-is("Terminer")');
    // The refusal is shown on the hour-meter's own field.
    await page.waitForSelector('[data-readings-mode=end] .hv-field--error:has(input[name=hours]) .hv-field__error');
    expect(await page.textContent('[data-readings-mode=end] .hv-field--error:has(input[name=hours]) .hv-field__error')).toMatch(/^Les heures moteur d'arrêt \(.+ h\) doivent être ≥ aux heures de démarrage \(.+ h\)\.$/);
    // End hours equal to the start hours are accepted (the demo meters may hold later readings).
    await page.fill('input[name=hours]', String(startHours).replace('.', ','));
    await page.click('.hv-modal__footer >> button:text-is("Terminer")');
    await page.waitForSelector('[data-readings-mode=end]', { state: 'detached', timeout: 20_000 });
    const maintenance = page.locator('.hv-modal__footer >> text=Compris');
    if (await maintenance.count()) await maintenance.click();

    const ended = await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`);
    expect(ended.status).toBe('completed');
    expect(Number(ended.fuel_tank_level_end_liters)).toBe(1300);
    expect(Number(ended.engine_hours_end)).toBeCloseTo(startHours, 5);
  });

  it('blocks the form while the voyage is being created: Escape closes nothing, the answer closes both', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const boats = await api<{ data: { id: string }[] }>(origin, token, '/api/boats?pageSize=500');
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => { release = resolve; });
    await page.route('**/api/voyages', async (route) => {
      if (route.request().method() !== 'POST') return route.fallback();
      await held;
      await route.fallback();
    });
    const reference = `E2E-W-${Date.now()}`;
    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages`);
    await page.click('text=Nouveau voyage');
    await page.click('[data-choice=manual]');
    await page.selectOption('select[name=boatId]', boats.data[0].id);
    await page.fill('input[name=reference]', reference);
    await page.click('.hv-modal__footer >> text=Créer');
    await page.waitForSelector('[data-saving-progress] >> text=Temps écoulé');
    expect(await page.textContent('.hv-modal:has(> .hv-modal__body > [data-saving-progress]) > .hv-modal__title')).toBe('Création du voyage en cours…');
    await page.keyboard.press('Escape');
    expect(await page.locator('[data-saving-progress]').count()).toBe(1);
    expect(await page.inputValue('input[name=reference]')).toBe(reference);
    release();
    await page.waitForSelector('.hv-modal', { state: 'detached', timeout: 30_000 });
    const listed = await api<{ data: { reference: string }[] }>(origin, token, '/api/voyages?status=planned&pageSize=100');
    expect(listed.data.filter((v) => v.reference === reference)).toHaveLength(1);
  });

  it('shows a planned itinerary with its ETAs, and a lock typed by hand is added and removed', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const planned = await api<{ data: ApiVoyage[] }>(origin, token, '/api/voyages?status=planned&pageSize=100');
    let target: { voyage: ApiVoyage; locks: { lock_name: string; eta_planned: string | null }[] } | null = null;
    for (const voyage of planned.data) {
      const locks = await api<{ data: { lock_name: string; eta_planned: string | null }[] }>(origin, token, `/api/voyages/${voyage.id}/planned-locks`);
      if (locks.data.length > 0) {
        target = { voyage, locks: locks.data };
        break;
      }
    }
    expect(target).not.toBeNull();
    const { voyage, locks } = target!;

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages/${voyage.id}/itineraire`);
    await page.waitForSelector('[data-lock-id]');
    expect(await page.textContent('h1')).toBe(`Itinéraire · ${voyage.reference}`);
    expect(await page.locator('[data-lock-id]').count()).toBe(locks.length);
    expect(await page.locator('.hv-lock__name').allTextContents()).toEqual(locks.map((l) => l.lock_name));
    if (locks[0].eta_planned) expect(await page.locator('[data-lock-id]').first().textContent()).toContain('ETA ');

    await page.click('text=Ajouter une écluse');
    await page.click('text=Écluse non listée ? Saisir manuellement');
    await page.fill('input[name=lock_name]', 'Écluse <i>test</i>');
    await page.click('[data-add-lock] >> button:text-is("Ajouter")');
    const added = page.locator('[data-lock-id]', { hasText: 'Écluse <i>test</i>' });
    await added.waitFor();
    expect(await added.textContent()).toContain('[ajout manuel]');
    expect(await page.locator('[data-lock-id]').count()).toBe(locks.length + 1);

    await added.locator('text=Retirer').click();
    await page.click('.hv-modal__footer >> text=Retirer');
    await added.waitFor({ state: 'detached' });
    expect(await page.locator('[data-lock-id]').count()).toBe(locks.length);
  });

  it('reorders and deletes stops from the edit dialog, discards an unsaved duplicate and cancels a planned voyage', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const boats = await api<{ data: { id: string; boat_type: string }[] }>(origin, token, '/api/boats?pageSize=500');
    const reference = `E2E-S-${Date.now()}`;
    const voyage = await api<ApiVoyage>(origin, token, '/api/voyages', { method: 'POST', body: { boatId: boats.data[0].id, reference, departurePort: 'Rouen', arrivalPort: 'Paris' } });
    for (const [id, port] of [[crypto.randomUUID(), 'Rouen'], [crypto.randomUUID(), 'Conflans']]) {
      await api(origin, token, `/api/voyages/${voyage.id}/stops`, { method: 'POST', body: { id, stopType: 'loading', port } });
    }
    const ports = async () => (await api<{ data: { port: string; sequence: number }[] }>(origin, token, `/api/voyages/${voyage.id}/stops`)).data
      .sort((a, b) => a.sequence - b.sequence).map((s) => s.port);
    expect(await ports()).toEqual(['Rouen', 'Conflans']);

    await signIn(page, origin, kDemo.owner, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages?status=planned`);
    const card = page.locator('.hv-voyage-card', { hasText: reference });
    await card.waitFor();
    await card.locator('text=Modifier').click();
    await page.waitForSelector('[data-stops-section] [data-stop-id]');
    expect(await page.locator('.hv-modal__title').textContent()).toBe('Modifier le voyage');
    // Moving is offered only in the voyage's order.
    await page.selectOption('select[name=stop_order]', 'planned');
    expect(await page.locator('[data-stops-section] button[aria-label="↓"]').first().isDisabled()).toBe(true);
    await page.selectOption('select[name=stop_order]', 'sequence');
    await page.locator('[data-stops-section] button[aria-label="↓"]').first().click();
    await page.waitForSelector('[data-stops-section] >> text=Recalcul du trajet EuRIS en cours');
    await expect.poll(ports).toEqual(['Conflans', 'Rouen']);
    await page.waitForFunction(() => document.querySelector('[data-stops-section] .hv-stop__port')?.textContent === 'Conflans');
    await page.locator('[data-stops-section] [data-stop-id]', { hasText: 'Rouen' }).locator('text=Supprimer').click();
    await page.click('.hv-modal:has-text("Supprimer cette escale ?") .hv-modal__footer >> text=Supprimer');
    await expect.poll(ports).toEqual(['Conflans']);
    await page.click('.hv-modal__footer >> text=Annuler');
    await page.waitForSelector('.hv-modal', { state: 'detached' });

    // A duplicate closed without saving is discarded.
    const countOf = async () => (await api<{ data: ApiVoyage[] }>(origin, token, '/api/voyages?status=planned&pageSize=100')).data.length;
    const before = await countOf();
    await card.locator('text=Dupliquer').click();
    await page.waitForSelector('.hv-modal__title:text("Duplication de voyage")');
    expect(await countOf()).toBe(before + 1);
    await page.click('.hv-modal__footer >> text=Annuler');
    await expect.poll(countOf).toBe(before);
    // The copy's card (its reference starts with the original's) leaves the list once it is read again.
    await expect.poll(() => page.locator('.hv-voyage-card', { hasText: reference }).count()).toBe(1);

    await card.locator('button:text-is("Annuler")').click();
    await page.waitForSelector('.hv-modal >> text=Annuler ce voyage ?');
    await page.click('.hv-modal__footer >> text=Annuler le voyage');
    await card.waitFor({ state: 'detached' });
    expect((await api<ApiVoyage>(origin, token, `/api/voyages/${voyage.id}`)).status).toBe('cancelled');
  });
});
