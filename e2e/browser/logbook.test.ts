// The crew day and the regulatory logbook as the demo captain keeps them: the day started and
// ended on the dashboard, a member's hours corrected in the logbook and the day signed (its
// buttons gone); an opening made offline sent once when the network returns, at the time chosen.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

interface ApiSession {
  id: string;
  started_at: string;
  ended_at: string | null;
  members: { user_id: string }[];
}

interface ApiDay {
  id: string;
  entry_date: string;
  is_signed: boolean;
  crew: { id: string; user_id: string | null; work_minutes: number | null }[];
}

interface QueuedWrite {
  path: string;
  body: { started_at?: string; resume_mode?: string };
}

const queued = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('halovarde_sync_queue_v2') ?? '[]') as QueuedWrite[]);

const parisDate = (instant: string) => new Intl.DateTimeFormat('en-CA', { timeZone: 'Europe/Paris', year: 'numeric', month: '2-digit', day: '2-digit' }).format(new Date(instant));

/** A boat of the demo fleet without an open crew session, other than those given. */
async function freeBoat(origin: string, token: string, except: string[] = []): Promise<{ id: string; name: string }> {
  const boats = await api<{ data: { id: string; name: string; boat_type: string; status: string }[] }>(origin, token, '/api/boats?pageSize=500');
  for (const boat of boats.data) {
    if (boat.boat_type === 'barge' || boat.status !== 'active' || except.includes(boat.id)) continue;
    const current = await api<{ session: ApiSession | null }>(origin, token, `/api/boats/${boat.id}/crew-session`);
    if (!current.session) return boat;
  }
  throw new Error('no boat of the demo fleet is free of a crew session');
}

/** Answers the same-day question with a new day when the service or the last session asks it. */
async function newDayIfAsked(page: Page): Promise<void> {
  const question = page.locator('.hv-modal', { hasText: "Journée déjà terminée aujourd'hui" });
  if (await question.waitFor({ timeout: 3_000 }).then(() => true, () => false)) {
    await question.locator('button', { hasText: 'Commencer une nouvelle journée' }).click();
  }
}

async function me(origin: string, token: string): Promise<string> {
  return (await api<{ user: { id: string } }>(origin, token, '/api/me')).user.id;
}

describe('crew day and logbook', () => {
  const fx = useBrowser();

  it('starts and ends the crew day on the dashboard, corrects the hours in the logbook and signs the day', async () => {
    const { page, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.capitaine, fx.demoPassword);
    const captain = await me(origin, token);
    const boat = await freeBoat(origin, token);

    await signIn(page, origin, kDemo.capitaine, fx.demoPassword);
    await page.goto(`${origin}/armateur`);
    const block = page.locator(`[data-testid=crew-session-card] .hv-crew-block[data-boat-id="${boat.id}"]`);
    await block.waitFor();
    await block.locator('button', { hasText: 'Démarrer la journée' }).click();
    const dialog = page.locator('[data-testid=crew-dialog]');
    await dialog.waitFor();
    await dialog.locator(`[data-member-id="${captain}"] input[type=checkbox]:checked`).waitFor();
    await page.fill('input[name=start_location_name]', 'Quai de Rouen');
    // Yesterday's day, so that it is over and may be signed: 08:00 to 17:00 in the page's time zone.
    const yesterday = await page.evaluate(() => {
      const day = new Date(Date.now() - 86_400_000);
      const pad = (n: number) => String(n).padStart(2, '0');
      const date = `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
      const instant = (time: string) => new Date(`${date}T${time}`).toISOString();
      return { start: `${date}T08:00`, end: `${date}T17:00`, startedAt: instant('08:00'), endedAt: instant('17:00') };
    });
    await page.fill('input[name=started_at]', yesterday.start);
    await page.click('.hv-modal__footer >> button:text-is("Enregistrer")');
    await newDayIfAsked(page);
    await page.waitForSelector('[data-testid=crew-dialog]', { state: 'detached' });
    await block.locator('button', { hasText: 'Fin de journée' }).waitFor();
    const opened = await api<{ session: ApiSession | null }>(origin, token, `/api/boats/${boat.id}/crew-session`);
    expect(opened.session?.members.map((m) => m.user_id)).toContain(captain);

    await block.locator('button', { hasText: 'Fin de journée' }).click();
    await page.waitForSelector('[data-testid=crew-end-dialog]');
    await page.fill('input[name=end_location_name]', 'Écluse de Poses');
    await page.fill('input[name=ended_at]', yesterday.end);
    await page.click('.hv-modal__footer >> button:text-is("Fin de journée")');
    await page.click('.hv-modal__footer >> button:text-is("Terminer")');
    await page.waitForSelector('[data-testid=crew-end-dialog]', { state: 'detached' });
    await block.locator('button', { hasText: 'Démarrer la journée' }).waitFor();
    const last = await api<{ session: ApiSession | null }>(origin, token, `/api/boats/${boat.id}/crew-session/last`);
    expect(last.session?.id).toBe(opened.session?.id);
    expect(last.session?.ended_at).not.toBeNull();

    expect([Date.parse(last.session!.started_at), Date.parse(last.session!.ended_at!)]).toEqual([Date.parse(yesterday.startedAt), Date.parse(yesterday.endedAt)]);

    // The day of the session, in the logbook: the captain's hours corrected to 08:00–14:00.
    const day = parisDate(yesterday.startedAt);
    await page.goto(`${origin}/armateur/livre-de-bord`);
    await page.locator('select[name=boat]').selectOption(boat.id);
    if (day.slice(0, 7) !== parisDate(new Date().toISOString()).slice(0, 7)) await page.click('button[aria-label="Mois précédent"]');
    const card = page.locator(`.hv-logbook-day[data-entry-date="${day}"]`);
    await card.waitFor();
    const line = card.locator(`.hv-logbook-crew[data-user-id="${captain}"]`);
    await line.locator('button', { hasText: 'Modifier les heures' }).click();
    const member = page.locator('[data-testid=logbook-member-dialog]');
    await member.waitFor();
    while ((await member.locator('[data-period]').count()) > 0) await member.locator('[data-period="0"] button').click();
    await member.locator('button', { hasText: 'Ajouter une plage' }).click();
    await member.locator('[data-period="0"] input').nth(0).fill('08:00');
    await member.locator('[data-period="0"] input').nth(1).fill('14:00');
    await expect.poll(() => member.locator('[data-testid=logbook-member-totals]').textContent()).toBe('T 6h00 · R 18h00');
    await page.click('.hv-modal__footer >> button:text-is("Enregistrer")');
    await page.waitForSelector('[data-testid=logbook-member-dialog]', { state: 'detached' });
    await expect.poll(() => line.locator('[data-testid=crew-totals]').textContent()).toBe('T 6h00 · R 18h00');

    const month = day.slice(0, 7);
    const lastDay = new Date(Date.UTC(Number(month.slice(0, 4)), Number(month.slice(5, 7)), 0)).getUTCDate();
    const days = async () => (await api<{ data: ApiDay[] }>(origin, token, `/api/boats/${boat.id}/logbook-regulatory?from=${month}-01&to=${month}-${lastDay}`)).data;
    const stored = (await days()).find((d) => d.entry_date.slice(0, 10) === day)!;
    expect(stored.crew.find((c) => c.user_id === captain)?.work_minutes).toBe(360);

    // Signed with the captain's own password: the day offers nothing more.
    await card.locator('button', { hasText: 'Signer la journée' }).click();
    await page.waitForSelector('[data-testid=logbook-sign-dialog]');
    await page.fill('[data-testid=logbook-sign-dialog] input[name=password]', fx.demoPassword);
    await page.click('.hv-modal__footer >> button:text-is("Signer")');
    await page.waitForSelector('[data-testid=logbook-sign-dialog]', { state: 'detached' });
    await expect.poll(() => card.getAttribute('data-signed')).toBe('true');
    await card.locator('.hv-badge', { hasText: 'Signée' }).waitFor();
    for (const label of ['Signer la journée', 'Recalculer', 'Modifier les heures', 'Retirer', 'Ajouter un membre']) {
      expect(await card.locator('button', { hasText: label }).count(), label).toBe(0);
    }
    expect(await card.locator('select').isDisabled()).toBe(true);
    expect((await days()).find((d) => d.id === stored.id)?.is_signed).toBe(true);
  });

  it('sends a crew day opened offline once when the network returns, at the start time chosen', async () => {
    const { page, context, serviceOrigin: origin } = fx;
    const token = await apiToken(origin, kDemo.capitaine, fx.demoPassword);
    const boat = await freeBoat(origin, token);
    const arrived: string[] = [];
    page.on('requestfinished', (request) => {
      const path = new URL(request.url()).pathname;
      if (request.method() === 'POST' && path === `/api/boats/${boat.id}/crew-session`) arrived.push(path);
    });

    await signIn(page, origin, kDemo.capitaine, fx.demoPassword);
    await page.goto(`${origin}/armateur`);
    const block = page.locator(`[data-testid=crew-session-card] .hv-crew-block[data-boat-id="${boat.id}"]`);
    await block.locator('button', { hasText: 'Démarrer la journée' }).waitFor();

    await context.setOffline(true);
    await block.locator('button', { hasText: 'Démarrer la journée' }).click();
    await page.waitForSelector('[data-testid=crew-dialog]');
    // Started twenty minutes ago, in the page's own time zone.
    const { value, instant } = await page.evaluate(() => {
      const start = new Date(Date.now() - 20 * 60_000);
      const pad = (n: number) => String(n).padStart(2, '0');
      const local = `${start.getFullYear()}-${pad(start.getMonth() + 1)}-${pad(start.getDate())}T${pad(start.getHours())}:${pad(start.getMinutes())}`;
      return { value: local, instant: new Date(local).toISOString() };
    });
    await page.fill('input[name=started_at]', value);
    await page.click('.hv-modal__footer >> button:text-is("Enregistrer")');
    await newDayIfAsked(page);
    await page.waitForSelector('[data-testid=crew-dialog]', { state: 'detached' });
    const [entry] = await queued(page);
    expect(entry.path).toBe(`/api/boats/${boat.id}/crew-session`);
    expect(entry.body.started_at).toBe(instant);
    expect(entry.body.resume_mode).not.toBe('ask');
    expect(arrived).toEqual([]);

    await page.waitForTimeout(2_000);
    await context.setOffline(false);
    await expect.poll(async () => (await api<{ session: ApiSession | null }>(origin, token, `/api/boats/${boat.id}/crew-session`)).session?.started_at ?? null, { timeout: 30_000 })
      .not.toBeNull();
    await expect.poll(async () => (await queued(page)).length, { timeout: 15_000 }).toBe(0);
    const session = (await api<{ session: ApiSession }>(origin, token, `/api/boats/${boat.id}/crew-session`)).session;
    expect(Date.parse(session.started_at)).toBe(Date.parse(instant));
    expect(arrived).toHaveLength(1);

    await api(origin, token, `/api/boats/${boat.id}/crew-session/close`, { method: 'POST', body: {} });
  });
});
