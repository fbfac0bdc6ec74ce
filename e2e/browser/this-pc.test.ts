// This PC's pieces in a plain browser against the real service: the dashboard greets without the
// desktop-only cards, the organisation's remote-support setting is saved at once by those who
// may change it, and the diagnostics page shows the version check.
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';

describe('this PC in a plain browser', () => {
  const fx = useBrowser();
  const kSwitch = '[data-card=org-remote-support] input[role=switch]';

  it('greets on the dashboard and leaves out the cards that need the desktop host', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur`);
    await expect.poll(() => fx.page.textContent('h1'), { timeout: 15_000 }).toBe('Tableau de bord');
    expect(await fx.page.textContent('[data-greeting]')).toMatch(/^Bonjour \S+ · \S/);
    expect(await fx.page.$('[data-card=machine-identity]')).toBeNull();
    expect(await fx.page.$('[data-card=remote-support]')).toBeNull();
    expect(await fx.page.$('[data-banner=device]')).toBeNull();
  });

  it("saves the organisation's consent at once and shows the PCs and the date", async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/mon-organisation`);
    await fx.page.waitForSelector(kSwitch, { timeout: 15_000 });
    expect(await fx.page.textContent('[data-card=org-remote-support] h2')).toBe('Support à distance des PC');
    const initially = await fx.page.isChecked(kSwitch);
    expect(await fx.page.isEnabled(kSwitch)).toBe(true);

    const saved = fx.page.waitForResponse((r) => r.url().endsWith('/api/organization/remote-support') && r.request().method() === 'PUT');
    await fx.page.click(kSwitch);
    expect((await saved).status()).toBe(200);
    await expect.poll(() => fx.page.textContent('[data-count]')).toMatch(/^0 PC sur 0 prêt\(s\) pour le support à distance\. · Réglage modifié le \d{1,2} \S+ \d{4}$/);

    await fx.page.reload();
    await fx.page.waitForSelector(kSwitch, { timeout: 15_000 });
    expect(await fx.page.isChecked(kSwitch)).toBe(!initially);
  });

  it('shows the setting to a manager without letting them change it, and not to an accountant firm', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.manager, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/mon-organisation`);
    await fx.page.waitForSelector(kSwitch, { timeout: 15_000 });
    expect(await fx.page.isDisabled(kSwitch)).toBe(true);

    await fx.context.clearCookies();
    await fx.page.evaluate(() => localStorage.clear());
    await signIn(fx.page, fx.serviceOrigin, kDemo.firmAccountant, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/mon-organisation`);
    await fx.page.waitForSelector('[data-page=MyOrganizationPage]', { timeout: 15_000 });
    expect(await fx.page.$('[data-card=org-remote-support]')).toBeNull();
  });

  it('shows the version check on the diagnostics page', async () => {
    await fx.page.goto(`${fx.serviceOrigin}/diag`);
    await fx.page.waitForSelector('[data-diag=update]', { timeout: 15_000 });
    const text = await fx.page.textContent('[data-diag=update]');
    expect(text).toContain('Version locale : 2.2.90');
    expect(text).toContain('Mise à jour disponible : non');
  });
});
