// The API client in Chromium against the real service, built with API_URLS naming a server that
// accepts connections and never answers, then the service.
import { describe, expect, it } from 'vitest';
import { openHarness, useBrowser } from '../support/page.ts';

describe('base selection', () => {
  const fx = useBrowser();

  const healthProbes = (urls: string[]) => urls.filter((url) => url.endsWith('/health')).map((url) => new URL(url).origin);

  it('skips the remembered base when it hangs, remembers the next one, and probes it first next time', async () => {
    await fx.context.addInitScript(
      ({ key, value }) => {
        if (!sessionStorage.getItem('seeded')) {
          localStorage.setItem(key, value);
          sessionStorage.setItem('seeded', '1');
        }
      },
      { key: 'halovarde_api_base', value: fx.hangingOrigin },
    );
    const requested: string[] = [];
    const probedAt: number[] = [];
    fx.page.on('request', (request) => {
      requested.push(request.url());
      if (request.url().endsWith('/health')) probedAt.push(Date.now());
    });
    await openHarness(fx);
    expect(await fx.page.evaluate(() => window.hv.candidates())).toEqual([fx.hangingOrigin, fx.serviceOrigin]);

    expect(await fx.page.evaluate(() => window.hv.resolveApiBase())).toBe(fx.serviceOrigin);
    expect(healthProbes(requested)).toEqual([fx.hangingOrigin, fx.serviceOrigin]);
    // The hanging base is given up after its 3-second abort, not later.
    expect(probedAt[1] - probedAt[0]).toBeGreaterThanOrEqual(2_900);
    expect(probedAt[1] - probedAt[0]).toBeLessThan(5_000);
    expect(await fx.page.evaluate(() => localStorage.getItem('halovarde_api_base'))).toBe(fx.serviceOrigin);

    requested.length = 0;
    await fx.page.reload();
    await fx.page.waitForFunction(() => document.getElementById('ready')?.textContent === 'ready');
    expect(await fx.page.evaluate(() => window.hv.resolveApiBase())).toBe(fx.serviceOrigin);
    expect(healthProbes(requested)).toEqual([fx.serviceOrigin]);
  });

  it('sends the standard headers and decodes the service error envelope', async () => {
    await fx.context.addInitScript((origin) => localStorage.setItem('halovarde_api_base', origin), fx.serviceOrigin);
    await openHarness(fx);
    const sent = fx.page.waitForRequest((request) => request.url().endsWith('/api/does-not-exist'));
    const outcome = await fx.page.evaluate(() =>
      window.hv.apiFetch('/api/does-not-exist').then(
        () => 'resolved',
        (err: { name: string; status: number; code: string; message: string }) => ({
          name: err.name,
          status: err.status,
          code: err.code,
          hasMessage: err.message.length > 0,
        }),
      ),
    );
    expect(outcome).toMatchObject({ name: 'ApiError', hasMessage: true });
    expect((outcome as { status: number }).status).toBeGreaterThanOrEqual(400);
    const headers = (await sent).headers();
    expect(headers['x-platform']).toBe('web');
    expect(headers['x-app-version']).toBe('2.2.90');
    expect(headers['x-device-id']).toMatch(/^[0-9a-f-]{36}$/);
  });
});

describe('read time-out', () => {
  const fx = useBrowser();

  it('aborts a hanging read at 45 s on the page clock and leaves a hanging write alone', async () => {
    const start = new Date('2025-06-02T08:00:00Z').getTime();
    await fx.page.clock.install({ time: start });
    await fx.context.addInitScript((origin) => localStorage.setItem('halovarde_api_base', origin), fx.serviceOrigin);
    await fx.page.route('**/api/e2e-hang', () => undefined);
    await openHarness(fx);
    await fx.page.evaluate(() => window.hv.resolveApiBase());
    // From here on the page clock moves only when the test moves it.
    await fx.page.clock.pauseAt(start + 60_000);

    const hung = Promise.all([
      fx.page.waitForRequest((r) => r.url().endsWith('/api/e2e-hang') && r.method() === 'GET'),
      fx.page.waitForRequest((r) => r.url().endsWith('/api/e2e-hang') && r.method() === 'POST'),
    ]);
    await fx.page.evaluate(() => {
      window.hv.track('read', () => window.hv.apiFetch('/api/e2e-hang'));
      window.hv.track('write', () => window.hv.apiFetch('/api/e2e-hang', { method: 'POST', body: { a: 1 } }));
    });
    await hung;
    const outcomes = () => fx.page.evaluate(() => ({ ...window.hvOutcomes }));

    await fx.page.clock.runFor(44_999);
    expect(await outcomes()).toEqual({ read: null, write: null });
    await fx.page.clock.runFor(1);
    await expect.poll(async () => (await outcomes()).read).toMatch(/^error:TimeoutError:/);
    await fx.page.clock.runFor(120_000);
    expect((await outcomes()).write).toBeNull();
  });
});

describe('offline storage in Chromium', () => {
  const fx = useBrowser();

  it('keeps a photo in IndexedDB across a reload', async () => {
    await fx.context.addInitScript((origin) => localStorage.setItem('halovarde_api_base', origin), fx.serviceOrigin);
    await openHarness(fx);
    const ref = await fx.page.evaluate(() => window.hv.storePhoto({ mime: 'image/png', dataBase64: btoa('PNG') }));
    expect(ref).toMatch(/^idb:\/\//);
    await fx.page.reload();
    await fx.page.waitForFunction(() => document.getElementById('ready')?.textContent === 'ready');
    const record = await fx.page.evaluate((r) => window.hv.getPhoto(r), ref);
    expect(record).toMatchObject({ filename: 'photo.jpg', mime: 'image/png', dataBase64: btoa('PNG') });
  });
});
