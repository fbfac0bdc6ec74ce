// The voyage screen as the demo boatmaster keeps it: a lock entry and exit recorded from the
// capture panel; offline, two events (one with a photo) that reach the service once each, in
// order, with the photo, when the network returns, and that a second screen on the voyage shows
// without being reloaded; an entry edited and deleted; the tracking link shared and the return
// voyage created.
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

interface ApiEvent {
  id: string;
  event_type: string;
  description: string | null;
  lock_id: string | null;
  photo_urls: string[];
}

// A 1×1 PNG.
const kPixel = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');

// The voyages these tests start, ended afterwards so that the demo fleet keeps boats free for other tests.
const started: { origin: string; token: string; id: string }[] = [];

/** A voyage started now on a boat that runs none, for this test alone. */
async function runningVoyage(origin: string, token: string, reference: string): Promise<string> {
  const running = await api<{ data: { boat_id: string }[] }>(origin, token, '/api/voyages?status=in_progress&pageSize=100');
  const boats = await api<{ data: { id: string; boat_type: string }[] }>(origin, token, '/api/boats?pageSize=500');
  const boat = boats.data.find((b) => b.boat_type !== 'barge' && !running.data.some((v) => v.boat_id === b.id));
  if (!boat) throw new Error('no free boat in the demo fleet');
  const voyage = await api<{ id: string }>(origin, token, '/api/voyages', { method: 'POST', body: { boatId: boat.id, reference, departurePort: 'Rouen', arrivalPort: 'Paris' } });
  await api(origin, token, `/api/voyages/${voyage.id}/start`, { method: 'POST', body: { actualAt: new Date(Date.now() - 3_600_000).toISOString() } });
  started.push({ origin, token, id: voyage.id });
  return voyage.id;
}

const events = async (origin: string, token: string, voyageId: string) =>
  (await api<{ data: ApiEvent[] }>(origin, token, `/api/voyages/${voyageId}/events`)).data;

async function openEntry(page: Page, entry: string): Promise<void> {
  await page.click(`[data-testid=capture-panel] [data-entry=${entry}]`);
  await page.waitForSelector(`[data-testid=event-action-modal][data-event-type=${entry}]`);
}

async function submit(page: Page): Promise<void> {
  await page.click('.hv-modal__footer >> button:text-is("Valider")');
  await page.waitForSelector('[data-testid=event-action-modal]', { state: 'detached' });
}

/** The lock the dialog preselected, else the first one it lists. */
async function chooseLock(page: Page): Promise<void> {
  await page.waitForSelector('.hv-lock-choices button, [data-testid=chosen-lock]');
  if (await page.locator('[data-testid=chosen-lock]').count()) return;
  await page.locator('.hv-lock-choices button').first().click();
  await page.waitForSelector('[data-testid=chosen-lock]');
}

describe('the voyage screen', () => {
  const fx = useBrowser();
  afterEach(async () => {
    for (const { origin, token, id } of started.splice(0)) {
      await api(origin, token, `/api/voyages/${id}/end`, { method: 'POST', body: { actualAt: new Date().toISOString() } });
    }
  });

  it('records a lock entry and exit', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const voyageId = await runningVoyage(origin, token, `E2E-LOCK-${Date.now()}`);
    await signIn(page, origin, kDemo.batelier, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages/${voyageId}`);
    await page.waitForSelector('[data-testid=capture-panel] [data-entry=lock_in]');
    expect(await page.locator('[data-entry=lock_out]').count()).toBe(0);

    await openEntry(page, 'lock_in');
    await chooseLock(page);
    await submit(page);
    await page.waitForSelector('[data-testid=capture-panel] [data-entry=lock_out]');
    expect(await page.textContent('[data-testid=state-label]')).toBe('En écluse');
    expect(await page.locator('[data-entry=lock_in]').count()).toBe(0);

    await openEntry(page, 'lock_out');
    await chooseLock(page);
    await submit(page);
    await page.waitForSelector('[data-testid=capture-panel] [data-entry=lock_in]');

    await expect.poll(async () => (await events(origin, token, voyageId)).map((e) => e.event_type)).toEqual(['voyage_start', 'lock_in', 'lock_out']);
    const [, entry, exit] = await events(origin, token, voyageId);
    expect(entry.lock_id ?? entry.description).toBeTruthy();
    expect(exit.lock_id ?? exit.description).toBeTruthy();
    await expect.poll(() => page.locator('[data-testid=journal-entry]:not([data-provisional])').count()).toBe(3);
  });

  it('keeps two events recorded offline, one with a photo, and sends each once in order', async () => {
    const { page, context, browser, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const voyageId = await runningVoyage(origin, token, `E2E-JOURNAL-OFF-${Date.now()}`);
    await signIn(page, origin, kDemo.batelier, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages/${voyageId}`);
    await page.waitForSelector('[data-testid=capture-panel] [data-entry=note]');

    // A second screen on the same voyage, elsewhere.
    const elsewhere = await browser.newContext({ locale: 'fr-FR' });
    const other = await elsewhere.newPage();
    await signIn(other, origin, kDemo.owner, fx.demoPassword);
    await other.goto(`${origin}/armateur/voyages/${voyageId}`);
    await other.waitForSelector('[data-testid=journal-entry]');

    await context.setOffline(true);
    await openEntry(page, 'note');
    await page.fill('[data-testid=event-action-modal] textarea', 'Amarres vérifiées');
    await page.setInputFiles('[data-testid=photo-input]', { name: 'amarres.png', mimeType: 'image/png', buffer: kPixel });
    await page.waitForSelector('[data-testid=event-action-modal] img.hv-photo-thumb');
    await submit(page);
    await openEntry(page, 'note');
    await page.fill('[data-testid=event-action-modal] textarea', 'Niveau d’huile fait');
    await submit(page);
    await expect.poll(() => page.locator('[data-testid=journal-entry][data-provisional]').count()).toBe(2);
    expect(await events(origin, token, voyageId)).toHaveLength(1);

    await context.setOffline(false);
    await expect.poll(async () => (await events(origin, token, voyageId)).length, { timeout: 30_000 }).toBe(3);
    const recorded = await events(origin, token, voyageId);
    expect(recorded.map((e) => [e.event_type, e.description])).toEqual([
      ['voyage_start', null], ['note', 'Amarres vérifiées'], ['note', 'Niveau d’huile fait'],
    ]);
    expect(recorded[1].photo_urls).toHaveLength(1);
    expect(recorded[1].photo_urls[0]).not.toMatch(/^idb:/);
    expect(recorded[2].photo_urls).toEqual([]);

    // Once sent, the entry's photos button shows the service's copy of the photo full screen.
    const withPhoto = page.locator('[data-testid=journal-entry]:not([data-provisional])', { hasText: 'Amarres vérifiées' });
    await withPhoto.locator('[data-testid=entry-photos]').click({ timeout: 15_000 });
    const viewer = page.locator('.hv-modal', { has: page.locator('[data-testid=photo-viewer]') });
    await viewer.locator('img.hv-photo-full').waitFor();
    expect(await viewer.locator('.hv-modal__title').textContent()).toBe('Photo 1 / 1');
    await expect.poll(() => viewer.locator('img.hv-photo-full').evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(1);
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });

    // The other screen follows through the live channel, within moments and without a reload.
    await expect.poll(() => other.locator('[data-testid=journal-entry]').allTextContents(), { timeout: 15_000 })
      .toEqual([expect.stringContaining('Niveau d’huile fait'), expect.stringContaining('Amarres vérifiées'), expect.stringContaining('Départ')]);
    await elsewhere.close();
  });

  it('edits an entry and deletes it; the start offers no deletion', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const voyageId = await runningVoyage(origin, token, `E2E-EDIT-${Date.now()}`);
    await signIn(page, origin, kDemo.batelier, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages/${voyageId}`);
    await openEntry(page, 'note');
    await page.fill('[data-testid=event-action-modal] textarea', 'Premier jet');
    await submit(page);
    const note = page.locator('[data-testid=journal-entry][data-event-type=note]:not([data-provisional])');
    await note.locator('button:text-is("Modifier")').click();
    await page.fill('[data-testid=edit-event-modal] textarea', 'Texte corrigé');
    await page.click('.hv-modal__footer >> button:text-is("Modifier")');
    await page.waitForSelector('[data-testid=edit-event-modal]', { state: 'detached' });
    await expect.poll(async () => (await events(origin, token, voyageId)).map((e) => e.description)).toEqual([null, 'Texte corrigé']);

    const start = page.locator('[data-testid=journal-entry][data-event-type=voyage_start]');
    expect(await start.locator('button:text-is("Supprimer")').count()).toBe(0);
    await note.locator('button:text-is("Supprimer")').click();
    await page.click('.hv-modal__footer >> button:text-is("Supprimer")');
    await expect.poll(async () => (await events(origin, token, voyageId)).map((e) => e.event_type)).toEqual(['voyage_start']);
    await expect.poll(() => page.locator('[data-testid=journal-entry]').count()).toBe(1);
  });

  it('shares the tracking link and creates the return voyage in ballast', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.owner, fx.demoPassword);
    const voyageId = await runningVoyage(origin, token, `E2E-SHARE-${Date.now()}`);
    await signIn(page, origin, kDemo.batelier, fx.demoPassword);
    await page.goto(`${origin}/armateur/voyages/${voyageId}`);
    await page.click('button:text-is("Partager le suivi")');
    await page.fill('[data-testid=share-dialog] input[type=email]', 'client@exemple.test');
    await page.click('[data-testid=share-dialog] label:has-text("Mettre à jour aussi la fiche du destinataire avec cet e-mail")');
    await page.click('.hv-modal__footer >> button:text-is("Envoyer le lien")');
    const url = await page.locator('[data-testid=tracking-url]').textContent();
    // The boatmaster may not change partner records: the link goes, the record stays as it was.
    expect(await page.textContent('[data-testid=partner-answer]'))
      .toBe("Fiche du destinataire non modifiée : vous n'avez pas le droit de modifier les fiches partenaires.");
    expect(url).toMatch(/\/suivi\/[A-Za-z0-9_-]{20,}/);
    const info = await api<{ has_link: boolean; email: string }>(origin, token, `/api/voyages/${voyageId}/tracking-link/info`);
    expect(info).toMatchObject({ has_link: true, email: 'client@exemple.test' });
    await page.click('.hv-modal__close');
    await page.waitForSelector('[data-testid=share-dialog]', { state: 'detached' });

    await page.click('button:text-is("Créer le retour")');
    await page.click('.hv-modal__footer >> button:text-is("Créer le retour")');
    await page.waitForURL((address) => address.pathname.startsWith('/armateur/voyages/') && !address.pathname.endsWith(voyageId));
    const returnId = new URL(page.url()).pathname.split('/').pop()!;
    const back = await api<{ departure_port: string; arrival_port: string; is_ballast: boolean; status: string }>(origin, token, `/api/voyages/${returnId}`);
    expect(back).toMatchObject({ departure_port: 'Paris', arrival_port: 'Rouen', is_ballast: true, status: 'planned' });
    await page.waitForSelector('[data-testid=voyage-detail][data-status=planned]');
  });
});
