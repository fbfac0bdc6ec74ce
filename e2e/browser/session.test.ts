// Sign-in against the real service with the demo members: the session survives a reload, the
// second factor is asked and checked, sign-out ends the session for good, and a page opened
// before signing in leads to the sign-in page.
import { describe, expect, it } from 'vitest';
import { enableSecondFactor, kDemo, signIn, totp } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';

describe('session', () => {
  const fx = useBrowser();

  const userName = () => fx.page.textContent('.hv-user__name');

  it('signs in as the demo owner, keeps the session across reloads and signs out', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    expect(new URL(fx.page.url()).pathname).toBe('/armateur');
    expect(await userName()).toBe('Mme Hélène Marchand');
    expect(await fx.page.textContent('.hv-user__role')).toBe('Propriétaire');
    const stored = await fx.page.evaluate(() => ({ ...localStorage }));
    expect(JSON.parse(stored.halovarde_session).user).toMatchObject({ email: kDemo.owner, organizationId: expect.any(String) });
    expect(stored.halovarde_last_email).toBe(kDemo.owner);
    // Tokens stay out of local storage: the browser keeps the session through the service's cookie.
    expect(Object.values(stored).some((value) => /eyJ[\w-]+\.[\w-]+\./.test(value))).toBe(false);

    await fx.page.reload();
    await fx.page.waitForSelector('nav.hv-nav');
    expect(await userName()).toBe('Mme Hélène Marchand');

    await fx.page.goto(`${fx.serviceOrigin}/batelier/bateaux?tri=nom#haut`);
    await expect.poll(() => new URL(fx.page.url()).pathname + new URL(fx.page.url()).search + new URL(fx.page.url()).hash).toBe('/armateur/bateaux?tri=nom#haut');

    await fx.page.click('.hv-nav__signout');
    await expect.poll(() => new URL(fx.page.url()).pathname).toBe('/login');
    expect(await fx.page.evaluate(() => localStorage.getItem('halovarde_session'))).toBeNull();
    await fx.page.reload();
    await expect.poll(() => fx.page.textContent('h1'), { timeout: 15_000 }).toBe('Connexion à Halovarde');
    // The address of the last sign-in fills the form.
    expect(await fx.page.inputValue('input[type=email]')).toBe(kDemo.owner);
  });

  it('asks for the second factor and refuses a wrong code', async () => {
    const secret = await enableSecondFactor(fx.serviceOrigin, kDemo.viewer, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/login`);
    await fx.page.fill('input[type=email]', kDemo.viewer);
    await fx.page.fill('input[type=password]', fx.demoPassword);
    await fx.page.click('button[type=submit]');
    await expect.poll(() => fx.page.textContent('h1')).toBe('Vérification en deux étapes');

    const code = fx.page.locator('input[autocomplete=one-time-code]');
    await code.fill('12ab34');
    expect(await code.inputValue()).toBe('1234');
    expect(await fx.page.isDisabled('button[type=submit]')).toBe(true);
    const wrong = totp(secret) === '000000' ? '111111' : '000000';
    await code.fill(wrong);
    await fx.page.click('button[type=submit]');
    await expect.poll(() => fx.page.textContent('[role=alert]')).toContain('Code de vérification invalide.');

    await code.fill(totp(secret));
    await fx.page.click('button[type=submit]');
    await fx.page.waitForSelector('nav.hv-nav', { timeout: 20_000 });
    expect(await userName()).toBe('Mx Camille Petit');
  });

  it('shows the service refusal with a link to the diagnostics', async () => {
    await fx.page.goto(`${fx.serviceOrigin}/login`);
    await fx.page.fill('input[type=email]', kDemo.admin);
    await fx.page.fill('input[type=password]', 'not-the-password');
    await fx.page.click('button[type=submit]');
    await expect.poll(() => fx.page.textContent('[role=alert]')).toContain('Adresse e-mail ou mot de passe incorrect.');
    expect(await fx.page.getAttribute('[role=alert] a[href="/diag"]', 'href')).toBe('/diag');
  });

  it('asks for a password reset with the trimmed address and tells to check the mailbox', async () => {
    const sent: string[] = [];
    fx.page.on('request', (request) => {
      if (request.url().endsWith('/api/public/password-reset-requests')) sent.push(request.postData() ?? '');
    });
    await fx.page.goto(`${fx.serviceOrigin}/login`);
    await fx.page.click('text=Mot de passe oublié ?');
    await fx.page.fill('[data-help=mot-de-passe-oublie] input', `  ${kDemo.timonier}  `);
    await fx.page.press('[data-help=mot-de-passe-oublie] input', 'Enter');
    await fx.page.waitForSelector('text=Si un compte existe avec cette adresse');
    expect(sent).toEqual([JSON.stringify({ email: kDemo.timonier })]);
  });

  it('starts offline from the stored session', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.manager, fx.demoPassword);
    await fx.context.setOffline(true);
    await fx.page.reload().catch(() => undefined);
    // The page itself cannot load without the network: open it again from the service once the
    // shell's files are cached by the browser, then cut the network for the session restore.
    await fx.context.setOffline(false);
    await fx.page.route('**/api/**', (route) => route.abort('internetdisconnected'));
    await fx.page.goto(`${fx.serviceOrigin}/armateur`);
    await fx.page.waitForSelector('nav.hv-nav', { timeout: 12_000 });
    expect(await userName()).toBe('Mme Claire Fontaine');
  });
});
