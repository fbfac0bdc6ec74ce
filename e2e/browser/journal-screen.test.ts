// The voyage screen beyond the journal itself, in Chromium against the real service: the hour
// counters per engine (a mooring's, and a start's edited and recorded again on the engines); a
// planned lock replaced from the timeline; the voyage's pages and a duplicate closed unsaved; a
// voyage the caller cannot read; the start prefilled from the boat's previous voyage and a start
// the service refuses.
import type { Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api as callApi, apiToken } from '../support/service-api.ts';

interface ApiEvent {
  id: string;
  event_type: string;
  engine_hours: number | null;
  engine_readings: { boat_engine_id: string; hours: number }[];
}

const kHour = 3_600_000;
const ago = (ms: number) => new Date(Date.now() - ms).toISOString();

describe('the voyage screen around the journal', () => {
  const fx = useBrowser();
  let token = '';
  const api = <T,>(path: string, init?: { method?: string; body?: unknown }) => callApi<T>(fx.serviceOrigin, token, path, init);
  // Voyages left running by a test, ended afterwards so that their boats stay free.
  const running: string[] = [];

  beforeAll(async () => {
    token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
  });
  afterEach(async () => {
    for (const id of running.splice(0)) await api(`/api/voyages/${id}/end`, { method: 'POST', body: {} });
  });

  /** A boat of its own with a main engine and a port engine, their counters read two hours ago. */
  async function boatWithEngines(): Promise<{ boat: string; main: string; port: string }> {
    const boat = (await api<{ id: string }>('/api/boats', { method: 'POST', body: { name: `E2E Compteurs ${Date.now()}` } })).id;
    const engine = async (label: string, isMain: boolean, hours: number) => {
      const id = (await api<{ id: string }>(`/api/boats/${boat}/engines`, { method: 'POST', body: { label, is_main: isMain } })).id;
      await api(`/api/engines/${id}/readings`, { method: 'POST', body: { hours, recorded_at: ago(2 * kHour) } });
      return id;
    };
    return { boat, main: await engine('Principal', true, 1000), port: await engine('Bâbord', false, 800) };
  }

  const newVoyage = async (boatId: string, reference: string) =>
    (await api<{ id: string; reference: string }>('/api/voyages', { method: 'POST', body: { boatId, reference, departurePort: 'Rouen', arrivalPort: 'Paris' } }));

  const events = async (voyageId: string) => (await api<{ data: ApiEvent[] }>(`/api/voyages/${voyageId}/events`)).data;

  async function openScreen(page: Page, voyageId: string, email: string): Promise<void> {
    await signIn(page, fx.serviceOrigin, email, fx.demoPassword);
    await page.goto(`${fx.serviceOrigin}/armateur/voyages/${voyageId}`);
    await page.waitForSelector('[data-testid=voyage-detail]');
  }

  const field = (page: Page, scope: string, label: string) => page.locator(scope).getByLabel(label, { exact: true });

  it('reads every engine\'s counter at a mooring, and records a start\'s counters again when it is edited', async () => {
    const { page } = fx;
    const { boat, main, port } = await boatWithEngines();
    const voyage = await newVoyage(boat, `E2E-CPT-${Date.now()}`);
    await api(`/api/voyages/${voyage.id}/start`, {
      method: 'POST',
      body: { actualAt: ago(kHour), engineHoursStart: 1000, engineReadings: [{ boat_engine_id: main, hours: 1000 }, { boat_engine_id: port, hours: 800 }] },
    });
    running.push(voyage.id);
    await openScreen(page, voyage.id, kDemo.batelier);

    await page.click('[data-testid=capture-panel] [data-entry=mooring]');
    const capture = '[data-testid=event-action-modal]';
    await page.fill(`${capture} input[name=mooringLocation]`, 'Conflans');
    await field(page, capture, 'Compteur — Principal').fill('1003');
    await field(page, capture, 'Compteur — Bâbord').fill('801,5');
    await page.click('.hv-modal__footer >> button:text-is("Valider")');
    await page.click('.hv-modal__footer >> button:text-is("Non, pas encore")');
    await page.waitForSelector(capture, { state: 'detached' });
    await expect.poll(async () => (await events(voyage.id)).find((e) => e.event_type === 'mooring')).toMatchObject({
      engine_hours: 1003, engine_readings: [expect.objectContaining({ boat_engine_id: port, hours: 801.5 })],
    });

    // The start's edit opens with the start's readings, and the edited counters replace them.
    const start = page.locator('[data-testid=journal-entry][data-event-type=voyage_start]:not([data-provisional])');
    await start.locator('button:text-is("Modifier")').click();
    const edit = '[data-testid=edit-event-modal]';
    await expect.poll(() => field(page, edit, 'Compteur — Bâbord').inputValue()).toBe('800');
    expect(await field(page, edit, 'Compteur — Principal').inputValue()).toBe('1000');
    await field(page, edit, 'Compteur — Principal').fill('1001');
    await field(page, edit, 'Compteur — Bâbord').fill('800,5');
    await page.click('.hv-modal__footer >> button:text-is("Modifier")');
    await page.waitForSelector(edit, { state: 'detached' });
    await expect.poll(async () => (await api<{ engine_hours_start: number }>(`/api/voyages/${voyage.id}`)).engine_hours_start).toBe(1001);
    const startCounters = async (engine: string) => (await api<{ data: { hours: number; source: string; voyage_id: string | null }[] }>(`/api/engines/${engine}/readings`))
      .data.filter((r) => r.voyage_id === voyage.id && r.source === 'voyage_start').map((r) => r.hours);
    expect(await startCounters(main)).toEqual([1001]);
    expect(await startCounters(port)).toEqual([800.5]);
  });

  it('replaces a lock not passed from the timeline, through the itinerary\'s own dialog', async () => {
    const { page } = fx;
    const boats = await api<{ data: { id: string; name: string }[] }>('/api/boats?pageSize=500');
    const boat = boats.data.find((b) => b.name === 'Ville de Conflans')!;
    const voyage = await api<{ id: string }>('/api/voyages', {
      method: 'POST',
      body: { boatId: boat.id, reference: `E2E-TL-${Date.now()}`, departurePort: 'Port de Paris – Gennevilliers', arrivalPort: 'Rouen' },
    });
    expect((await api<{ ok: boolean }>(`/api/voyages/${voyage.id}/planned-locks/recalculate`, { method: 'POST', body: {} })).ok).toBe(true);
    const planned = async () => (await api<{ data: { lock_name: string; source: string }[] }>(`/api/voyages/${voyage.id}/planned-locks`)).data;
    expect((await planned())[0].lock_name).toBe('Écluse de Chatou');

    await openScreen(page, voyage.id, kDemo.owner);
    const chatou = page.locator('[data-testid=timeline-lock]', { hasText: 'Chatou' });
    await chatou.locator('button[name=replace-lock]').click();
    await page.locator('.hv-modal', { hasText: 'Modifier cette écluse ?' }).locator('.hv-modal__footer >> text=Oui, modifier').click();
    await page.click('[data-alternative]:has-text("Écluse de Bougival") input');
    await page.click('button[name=swap]');
    const told = page.locator('.hv-modal', { hasText: 'Écluse remplacée' });
    await told.locator('.hv-modal__footer >> text=OK').click();

    expect((await planned())[0]).toMatchObject({ lock_name: 'Écluse de Bougival', source: 'manual_edit' });
    await expect.poll(() => page.locator('[data-testid=timeline-lock]').first().textContent()).toContain('Bougival');
  });

  it('leads to the voyage\'s pages, and a duplicate closed unsaved is dropped on the way back to the list', async () => {
    const { page } = fx;
    const boats = await api<{ data: { id: string; boat_type: string }[] }>('/api/boats?pageSize=500');
    const voyage = await newVoyage(boats.data.find((b) => b.boat_type !== 'barge')!.id, `E2E-DUP-${Date.now()}`);
    await openScreen(page, voyage.id, kDemo.owner);
    await page.click('[data-testid=voyage-detail] button:text-is("Stats")');
    await page.waitForURL((address) => address.pathname === `/armateur/voyages/${voyage.id}/stats`);
    await page.goBack();

    await page.click('[data-testid=voyage-detail] button:text-is("Dupliquer")');
    await page.waitForURL((address) => address.searchParams.get('form') === 'duplicate' && !address.pathname.endsWith(voyage.id));
    const copyId = new URL(page.url()).pathname.split('/').pop()!;
    const form = page.locator('.hv-modal', { hasText: 'Duplication de voyage' });
    await form.waitFor();
    await form.locator('.hv-modal__close').click();
    await page.waitForURL((address) => address.pathname === '/armateur/voyages');
    await expect.poll(() => api(`/api/voyages/${copyId}`).then(() => 'kept', (err: Error) => err.message)).toContain('404');
    await api(`/api/voyages/${voyage.id}`);  // the original stays
  });

  it('says when a voyage cannot be read here and leads back to the list', async () => {
    const { page } = fx;
    await signIn(page, fx.serviceOrigin, kDemo.batelier, fx.demoPassword);
    await page.goto(`${fx.serviceOrigin}/armateur/voyages/${crypto.randomUUID()}`);
    const notice = page.locator('.hv-notice', { hasText: 'Ce voyage n’est pas accessible directement. Redirection vers le suivi…' });
    await notice.waitFor();
    await notice.locator('button:text-is("Retour aux voyages")').click();
    await page.waitForURL((address) => address.pathname === '/armateur/voyages');
  });

  it('prefills a start from the boat\'s previous voyage and shows a start the service refuses above the page', async () => {
    const { page } = fx;
    const { boat } = await boatWithEngines();
    const previous = await newVoyage(boat, `E2E-PREV-${Date.now()}`);
    await api(`/api/voyages/${previous.id}/start`, { method: 'POST', body: { actualAt: ago(1.5 * kHour), engineHoursStart: 1000, fuelTankLevelLiters: 5000 } });
    await api(`/api/voyages/${previous.id}/end`, { method: 'POST', body: { actualAt: ago(kHour), engineHoursEnd: 1010, fuelTankLevelLiters: 4200 } });
    const next = await newVoyage(boat, `E2E-NEXT-${Date.now()}`);
    await openScreen(page, next.id, kDemo.batelier);

    await page.click('[data-testid=voyage-detail] button:text-is("Début voyage")');
    const dialog = page.locator('.hv-modal', { hasText: 'Démarrage du voyage' });
    await dialog.waitFor();
    expect(await dialog.locator('[data-prefilled-from]').textContent())
      .toBe(`Valeurs pré-remplies depuis la fin du voyage ${previous.reference}. Modifiez si besoin avant de valider.`);
    expect(await dialog.locator('input[name=fuel]').inputValue()).toBe('4200');
    expect(await dialog.locator('input[name=hours]').inputValue()).toBe('1010');

    // Meanwhile another voyage of the boat starts elsewhere, its counters where they stood: the
    // service refuses this one.
    const elsewhere = await newVoyage(boat, `E2E-ELSE-${Date.now()}`);
    await api(`/api/voyages/${elsewhere.id}/start`, { method: 'POST', body: {} });
    running.push(elsewhere.id);
    await dialog.locator('.hv-modal__footer >> button:text-is("Démarrer")').click();
    const failure = page.locator('.hv-notice', { hasText: 'Échec du démarrage :' });
    await failure.waitFor();
    expect(await failure.locator('[data-testid=start-failure]').textContent()).toContain(elsewhere.reference);
    expect((await api<{ status: string }>(`/api/voyages/${next.id}`)).status).toBe('planned');
  });
});
