// A boatmaster's day without network, then a poor one, run against the real client in Chromium
// and a real service of its own (see restartable-service.ts):
// 1. offline, the page records voyage starts and ends (with their readings) and stops added
//    through the voyage form;
// 2. the network comes back but the service cannot be reached: the page is reloaded (the queue
//    must survive it) and one more stop is added, which waits behind the queue;
// 3. the service becomes reachable through a lossy proxy (lossy-proxy.ts) and is SIGKILLed and
//    restarted while the queue drains — once while a write is on its way to it, once between
//    two writes. Nothing is clicked; the scenario waits until the queue is empty.
// It answers what the service stored against what the page queued. The browser test checks
// exactly-once and order on a small run; the bench prints the figures of a larger one.
import type { Browser, Page } from 'playwright-core';
import { kDemo, signIn } from './accounts.ts';
import { startLossyProxy, type ProxyCounts } from './lossy-proxy.ts';
import { startRestartableService } from './restartable-service.ts';
import { api, apiToken } from './service-api.ts';

export interface ChaosOptions {
  browser: Browser;
  clientDir: string;
  demoPassword: string;
  /** Voyages started and ended offline (one boat each). */
  startedVoyages: number;
  /** Voyages given stops offline, and how many stops each. */
  stoppedVoyages: number;
  stopsPerVoyage: number;
  seed: number;
  dropRequests: number;
  dropResponses: number;
  /** Longest wait for the queue to drain. */
  drainLimitMs: number;
}

export interface VoyageOutcome {
  reference: string;
  /** The stop ids in the order the page queued them, and as the service keeps them. */
  queuedStops: string[];
  storedStops: string[];
  /** The journal's start and end events, in order. */
  statusEvents: string[];
  /** The confirmed instants the page queued, and what the service recorded (ms since 1970). */
  queuedStart?: number;
  storedStart?: number;
  queuedEnd?: number;
  storedEnd?: number;
}

export interface ChaosReport {
  writes: number;
  proxy: ProxyCounts;
  kills: number;
  /** Writes the service recorded more than once, and writes it never recorded. */
  duplicates: number;
  losses: number;
  drainMs: number;
  /** Whether answers of /api/auth/ could be lost too (the service accepts a lost refresh again). */
  authLossy: boolean;
  voyages: VoyageOutcome[];
}

interface ApiVoyage {
  id: string;
  boat_id: string;
  departure_actual_at: string | null;
  arrival_actual_at: string | null;
}

interface QueuedWrite {
  client_id: string;
  path: string;
  last_error?: string;
  body?: { id?: string; actualAt?: string };
}

const kQueueKey = 'halovarde_sync_queue_v2';
const queued = (page: Page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '[]') as QueuedWrite[], kQueueKey);

async function post(origin: string, path: string, headers: Record<string, string>, body?: unknown) {
  return fetch(`${origin}${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: JSON.stringify(body ?? {}) });
}

/**
 * Whether the service answers a refresh token presented again just after its rotation with the
 * same new pair (a renewal whose answer was lost). Tried on a session of its own.
 */
export async function refreshGraceHolds(origin: string, email: string, password: string): Promise<boolean> {
  const signedIn = (await (await post(origin, '/api/auth/login', {}, { email, password })).json()) as { refreshToken?: string };
  if (!signedIn.refreshToken) return false;
  const renew = () => post(origin, '/api/auth/refresh', { 'X-Refresh-Token': signedIn.refreshToken! });
  const first = await renew();
  const again = await renew();
  if (!first.ok || !again.ok) return false;
  const [a, b] = (await Promise.all([first.json(), again.json()])) as { refreshToken?: string }[];
  return !!a.refreshToken && a.refreshToken === b.refreshToken;
}

/** Hour-meter figures above every counter of the boat, so that the service accepts them. */
async function hoursAbove(origin: string, token: string, boatId: string): Promise<number> {
  const engines = await api<{ data: { last_reading?: { hours: number } | null }[] }>(origin, token, `/api/boats/${boatId}/engines`);
  const last = await api<{ engine_hours: number | null }>(origin, token, `/api/boats/${boatId}/last-readings`);
  return Math.ceil(Math.max(last.engine_hours ?? 0, ...engines.data.map((e) => e.last_reading?.hours ?? 0))) + 10;
}

async function createVoyages(origin: string, token: string, options: ChaosOptions, tag: string) {
  const running = await api<{ data: ApiVoyage[] }>(origin, token, '/api/voyages?status=in_progress&pageSize=100');
  const boats = await api<{ data: { id: string; boat_type: string }[] }>(origin, token, '/api/boats?pageSize=500');
  const free = boats.data.filter((b) => b.boat_type !== 'barge' && !running.data.some((v) => v.boat_id === b.id));
  if (free.length < options.startedVoyages) throw new Error(`only ${free.length} boats free for ${options.startedVoyages} started voyages`);
  const make = async (boatId: string, reference: string) => ({
    reference,
    voyage: await api<ApiVoyage>(origin, token, '/api/voyages', { method: 'POST', body: { boatId, reference, departurePort: 'Rouen', arrivalPort: 'Paris' } }),
  });
  const started = [];
  for (let i = 0; i < options.startedVoyages; i += 1) {
    started.push({ ...(await make(free[i].id, `CHAOS-${tag}-R${i + 1}`)), hours: await hoursAbove(origin, token, free[i].id) });
  }
  const stopped = [];
  for (let i = 0; i < options.stoppedVoyages; i += 1) stopped.push(await make(free[i % free.length].id, `CHAOS-${tag}-S${i + 1}`));
  return { started, stopped };
}

const card = (page: Page, reference: string) => page.locator('.hv-voyage-card', { hasText: reference });

async function showList(page: Page, origin: string, references: string[]): Promise<void> {
  if (!page.url().includes('/armateur/voyages?')) await page.goto(`${origin}/armateur/voyages?status=all`);
  for (const reference of references) await card(page, reference).waitFor({ timeout: 30_000 });
}

async function readings(page: Page, mode: 'start' | 'end', fuel: number, hours: number): Promise<void> {
  await page.waitForSelector(`[data-readings-mode=${mode}]`);
  await page.fill('input[name=fuel]', String(fuel));
  await page.fill('input[name=hours]', String(hours));
  await page.click(`.hv-modal__footer >> button:text-is("${mode === 'start' ? 'Démarrer' : 'Terminer'}")`);
  await page.waitForSelector(`[data-readings-mode=${mode}]`, { state: 'detached' });
}

async function startVoyage(page: Page, reference: string, hours: number): Promise<void> {
  await card(page, reference).locator('text=Début voyage').click();
  await readings(page, 'start', 1500, hours);
  // The start opens the voyage's screen; the list is one step back.
  await page.waitForURL((url) => !url.search.includes('status='));
  await page.goBack();
}

async function endVoyage(page: Page, reference: string, hours: number): Promise<void> {
  await card(page, reference).locator('text=Fin voyage').click();
  await page.click('.hv-modal__footer >> text=Continuer');
  await readings(page, 'end', 1100, hours + 10);
}

async function addStops(page: Page, reference: string, ports: string[]): Promise<void> {
  await card(page, reference).locator('button:text-is("Modifier")').click();
  await page.waitForSelector('[data-stops-section]');
  for (const port of ports) {
    await page.click('[data-stops-section] >> text=Ajouter une escale');
    // The stop dialog opens inside the voyage form: the innermost dialog is the last one.
    const dialog = page.locator('.hv-modal').last();
    await dialog.locator('input[name=stop_port]').fill(port);
    await dialog.locator('.hv-modal__footer >> text=Enregistrer').click();
    await page.waitForSelector('[data-stop-dialog]', { state: 'detached' });
  }
  await page.click('.hv-modal__footer >> text=Annuler');
  await page.waitForSelector('[data-stops-section]', { state: 'detached' });
}

/** Waits for the connection-lost notice the shell shows once the page knows it is offline, and keeps working offline. */
async function continueOffline(page: Page): Promise<void> {
  await page.click('.hv-modal >> button:text-is("Continuer hors-ligne")', { timeout: 30_000 });
  await page.waitForSelector('.hv-offline-badge');
}

const isVoyageWrite = (method: string, path: string) => method !== 'GET' && path.startsWith('/api/voyages/');

export async function runOfflineChaos(options: ChaosOptions): Promise<ChaosReport> {
  const service = await startRestartableService({ clientDir: options.clientDir, demoPassword: options.demoPassword });
  const origin = service.origin;
  const authLossy = await refreshGraceHolds(origin, kDemo.admin, options.demoPassword);
  const proxy = await startLossyProxy({
    targetPort: service.port,
    seed: options.seed,
    dropRequests: options.dropRequests,
    dropResponses: options.dropResponses,
    lossy: (_method, path) => path.startsWith('/api/') && (authLossy || !path.startsWith('/api/auth/')),
  });
  const context = await options.browser.newContext({ locale: 'fr-FR' });
  try {
    const token = await apiToken(origin, kDemo.owner, options.demoPassword);
    const { started, stopped } = await createVoyages(origin, token, options, `${options.seed}`);
    const page = await context.newPage();
    await signIn(page, proxy.origin, kDemo.owner, options.demoPassword);
    await showList(page, proxy.origin, [...started, ...stopped].map((v) => v.reference));

    // 1. Offline: starts, stops, ends.
    await context.setOffline(true);
    await continueOffline(page);
    for (const v of started) await startVoyage(page, v.reference, v.hours);
    const ports = ['Rouen', 'Conflans', 'Poses', 'Méricourt', 'Andrésy', 'Bougival', 'Suresnes', 'Paris'];
    for (const v of stopped) await addStops(page, v.reference, Array.from({ length: options.stopsPerVoyage }, (_, i) => ports[i % ports.length]));
    for (const v of started) await endVoyage(page, v.reference, v.hours);
    const beforeReload = await queued(page);

    // 2. Online, the service's routes out of reach (its health still answers, so the page believes
    //    it is online and keeps retrying): the queue survives a reload; one more stop waits behind it.
    proxy.setMode('down');
    await context.setOffline(false);
    await page.reload();
    await showList(page, proxy.origin, stopped.map((v) => v.reference));
    const afterReload = await queued(page);
    if (JSON.stringify(afterReload.map((e) => e.client_id)) !== JSON.stringify(beforeReload.map((e) => e.client_id))) {
      throw new Error(`the queue changed across the reload: ${beforeReload.length} entries before, ${afterReload.length} after`);
    }
    if (stopped.length > 0) await addStops(page, stopped[0].reference, ['Saint-Denis']);
    const all = await queued(page);

    // 3. Reachable through losses, killed once with a write on its way and once between writes.
    let forwarded = 0;
    let answered = 0;
    let crash: Promise<void> = Promise.resolve();
    const crashNow = () => (crash = crash.then(() => service.killAndRestart()));
    proxy.onForwarded(({ method, path }) => {
      if (isVoyageWrite(method, path) && ++forwarded === 2) crashNow();
    });
    proxy.onAnswered(({ method, path, status }) => {
      if (isVoyageWrite(method, path) && status !== undefined && ++answered === Math.max(3, Math.floor(all.length / 2))) crashNow();
    });
    const began = Date.now();
    proxy.setMode('lossy');
    while ((await queued(page)).length > 0) {
      if (Date.now() - began > options.drainLimitMs) {
        const left = await queued(page);
        throw new Error(`the queue still holds ${left.length} writes after ${options.drainLimitMs} ms; the first one's last failure: ${JSON.stringify(left[0])}`);
      }
      await page.waitForTimeout(250);
    }
    const drainMs = Date.now() - began;
    await crash;
    proxy.setMode('clear');

    // What the service keeps.
    const entryOf = (predicate: (e: QueuedWrite) => boolean) => all.find(predicate);
    const voyages: VoyageOutcome[] = [];
    let duplicates = 0;
    let losses = 0;
    for (const v of [...started, ...stopped]) {
      const base = `/api/voyages/${v.voyage.id}`;
      const queuedStops = all.filter((e) => e.path === `${base}/stops`).map((e) => e.body!.id!);
      const stops = await api<{ data: { id: string; sequence: number }[] }>(origin, token, `${base}/stops`);
      const storedStops = [...stops.data].sort((a, b) => a.sequence - b.sequence).map((s) => s.id);
      const events = await api<{ data: { event_type: string }[] }>(origin, token, `${base}/events`);
      const statusEvents = events.data.map((e) => e.event_type).filter((t) => t === 'voyage_start' || t === 'voyage_end');
      const stored = await api<ApiVoyage>(origin, token, base);
      const at = (iso: string | null | undefined) => (iso ? Date.parse(iso) : undefined);
      const outcome: VoyageOutcome = {
        reference: v.reference,
        queuedStops,
        storedStops,
        statusEvents,
        queuedStart: at(entryOf((e) => e.path === `${base}/start`)?.body?.actualAt),
        storedStart: at(stored.departure_actual_at),
        queuedEnd: at(entryOf((e) => e.path === `${base}/end`)?.body?.actualAt),
        storedEnd: at(stored.arrival_actual_at),
      };
      const expected = [...queuedStops, ...(outcome.queuedStart ? ['voyage_start'] : []), ...(outcome.queuedEnd ? ['voyage_end'] : [])];
      const got = [...storedStops, ...statusEvents];
      for (const item of new Set(expected)) {
        const times = got.filter((g) => g === item).length;
        if (times === 0) losses += 1;
        if (times > 1) duplicates += times - 1;
      }
      duplicates += got.filter((g) => !expected.includes(g)).length;
      voyages.push(outcome);
    }
    return { writes: all.length, proxy: proxy.counts(), kills: service.kills(), duplicates, losses, drainMs, authLossy, voyages };
  } finally {
    await context.close();
    await proxy.stop();
    await service.stop();
  }
}
