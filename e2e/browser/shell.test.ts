// The built client as the service serves it: the page shell, the sign-in page drawn at build
// time, the typeface, the lazily loaded pages, the routes that resolve without a session, and the
// saved language.
import { describe, expect, it } from 'vitest';
import { kDemo } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';

describe('page shell', () => {
  const fx = useBrowser();

  it('serves the shell with its identity and typeface, and sends a visitor to the sign-in page, drawn from the main script', async () => {
    const requested: string[] = [];
    fx.page.on('request', (request) => requested.push(request.url()));
    await fx.page.goto(`${fx.serviceOrigin}/`);
    await expect.poll(() => fx.page.textContent('h1'), { timeout: 15_000 }).toBe('Connexion à Halovarde');
    expect(new URL(fx.page.url()).pathname).toBe('/login');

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
    // The first screen needs no chunk of its own: only the main script is loaded.
    expect(requested.filter((url) => /\/assets\/[^/]+\.js$/.test(url))).toEqual([`${fx.serviceOrigin}${shell.module}`]);
    expect(requested.every((url) => url.startsWith(fx.serviceOrigin))).toBe(true);

    const font = await fx.page.evaluate(async () => {
      await document.fonts.load('16px Geist');
      return document.fonts.check('16px Geist');
    });
    expect(font).toBe(true);
    const fontResponse = await fx.page.request.get(`${fx.serviceOrigin}/fonts/geist/Geist-Variable.woff2`);
    expect(fontResponse.status()).toBe(200);
    expect((await fontResponse.body()).subarray(0, 4).toString('latin1')).toBe('wOF2');
  });

  it('answers /login with the sign-in form already drawn, inert until the main script draws over it', async () => {
    const answer = await fx.page.request.get(`${fx.serviceOrigin}/login`);
    const html = await answer.text();
    expect(answer.headers()['content-security-policy']).toContain("script-src 'self';");
    expect(html).toMatch(/<div id="root" inert>.*<input type="password"/s);
    expect(html.match(/<script\b[^>]*>/g)).toEqual([expect.stringMatching(/ src="\/assets\/[^"]+\.js"/)]);
    // Every other route gets the empty page shell.
    expect(await (await fx.page.request.get(`${fx.serviceOrigin}/armateur/voyages`)).text()).toContain('<div id="root"></div>');

    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await fx.page.route(/\/assets\/[^/]+\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await fx.page.goto(`${fx.serviceOrigin}/login`, { waitUntil: 'commit' });
    await fx.page.waitForSelector('input[type=password]');
    const drawn = () =>
      fx.page.evaluate(() => ({ inert: document.getElementById('root')!.inert, heading: document.querySelector('h1')?.textContent }));
    expect(await drawn()).toEqual({ inert: true, heading: 'Connexion à Halovarde' });

    release();
    await expect.poll(drawn, { timeout: 15_000 }).toEqual({ inert: false, heading: 'Connexion à Halovarde' });
    await fx.page.fill('input[type=email]', kDemo.owner);
    await fx.page.fill('input[type=password]', fx.demoPassword);
    await fx.page.click('button[type=submit]');
    await fx.page.waitForSelector('nav.hv-nav', { timeout: 20_000 });
    expect(new URL(fx.page.url()).pathname).toBe('/armateur');
  });

  it.each([
    ['/armateur/voyages', '/login', 'Connexion à Halovarde'],
    ['/batelier/voyages/12?tab=log', '/login', 'Connexion à Halovarde'],
    ['/cgv', '/login', 'Connexion à Halovarde'],
    ['/page-inconnue', '/login', 'Connexion à Halovarde'],
    ['/diag', '/diag', 'Diagnostic réseau'],
    ['/mentions-legales', '/mentions-legales', 'Mentions légales'],
  ])('without a session %s resolves to %s', async (path, landing, heading) => {
    await fx.page.goto(`${fx.serviceOrigin}${path}`);
    await expect.poll(() => fx.page.textContent('h1'), { timeout: 15_000 }).toBe(heading);
    expect(new URL(fx.page.url()).pathname).toBe(landing);
  });

  it('probes the service from the diagnostics page', async () => {
    await fx.page.goto(`${fx.serviceOrigin}/diag`);
    await expect.poll(() => fx.page.textContent('.hv-card'), { timeout: 15_000 }).toContain('2.2.90');
    // The page is served by the service at its own origin: no candidate list, nothing to probe.
    expect(await fx.page.textContent('body')).toContain("Aucune URL API n'est configurée");
  });

  it('shows the saved language', async () => {
    await fx.context.addInitScript(() => localStorage.setItem('halovarde_locale', 'de'));
    await fx.page.goto(`${fx.serviceOrigin}/`);
    await expect.poll(() => fx.page.textContent('h1'), { timeout: 15_000 }).toBe('Bei Halovarde anmelden');
    expect(await fx.page.evaluate(() => document.documentElement.lang)).toBe('de');
  });
});
