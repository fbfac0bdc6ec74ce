// The built client as the service serves it: the page shell, the typeface, the lazily loaded
// home page and what it says about the service.
import { describe, expect, it } from 'vitest';
import { useBrowser } from '../support/page.ts';

describe('page shell', () => {
  const fx = useBrowser();

  it('serves the shell with its identity, typeface and lazily loaded home', async () => {
    const requested: string[] = [];
    fx.page.on('request', (request) => requested.push(request.url()));
    await fx.page.goto(`${fx.serviceOrigin}/`);
    await expect.poll(() => fx.page.textContent('[role=status]'), { timeout: 15_000 }).toBe('Service joignable');

    const shell = await fx.page.evaluate(() => ({
      lang: document.documentElement.lang,
      title: document.title,
      theme: document.querySelector('meta[name=theme-color]')?.getAttribute('content'),
      icon: document.querySelector('link[rel=icon]')?.getAttribute('href'),
      roots: document.querySelectorAll('#root').length,
      module: document.querySelector('script[type=module]')?.getAttribute('src'),
      style: document.querySelector('link[rel=stylesheet]')?.getAttribute('href'),
    }));
    expect(shell).toEqual({
      lang: 'fr',
      title: 'Halovarde',
      theme: '#0E3F73',
      icon: '/svg/03_icon.svg',
      roots: 1,
      module: expect.stringMatching(/^\/assets\/.+\.js$/),
      style: expect.stringMatching(/^\/assets\/.+\.css$/),
    });
    expect(requested.some((url) => /\/assets\/home-page-[^/]+\.js$/.test(url))).toBe(true);
    expect(requested.every((url) => url.startsWith(fx.serviceOrigin))).toBe(true);

    const font = await fx.page.evaluate(async () => {
      await document.fonts.load('16px Geist');
      return document.fonts.check('16px Geist');
    });
    expect(font).toBe(true);
    const fontResponse = await fx.page.request.get(`${fx.serviceOrigin}/fonts/geist/Geist-Variable.woff2`);
    expect(fontResponse.status()).toBe(200);
    expect((await fontResponse.body()).subarray(0, 4).toString('latin1')).toBe('wOF2');
    const icon = await fx.page.request.get(`${fx.serviceOrigin}/svg/03_icon.svg`);
    expect(icon.status()).toBe(200);
  });

  it('answers a client route with the shell', async () => {
    await fx.page.goto(`${fx.serviceOrigin}/armateur/voyages`);
    await expect.poll(() => fx.page.textContent('h1')).toBe('Halovarde');
  });

  it('says the service is unreachable when its health check fails', async () => {
    await fx.page.route('**/health', (route) => route.abort('connectionrefused'));
    await fx.page.goto(`${fx.serviceOrigin}/`);
    await expect.poll(() => fx.page.textContent('[role=status]'), { timeout: 15_000 }).toBe('Service injoignable');
  });

  it('shows the saved language', async () => {
    await fx.context.addInitScript(() => localStorage.setItem('halovarde_locale', 'de'));
    await fx.page.goto(`${fx.serviceOrigin}/`);
    await expect.poll(() => fx.page.textContent('[role=status]'), { timeout: 15_000 }).toBe('Dienst erreichbar');
    expect(await fx.page.evaluate(() => document.documentElement.lang)).toBe('de');
  });
});
