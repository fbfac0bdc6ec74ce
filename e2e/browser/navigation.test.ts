// The application shell in Chromium against the real service: the navigation each demo member
// sees, language and theme, the help panel, and the connection-lost overlay.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';

/** Every navigation label, opening each titled group in turn (the accordion shows one at a time). */
async function navigationLabels(page: Page): Promise<string[]> {
  const labels = await page.$$eval('[data-group=main] .hv-nav__label', (els) => els.map((e) => e.textContent ?? ''));
  const titles = await page.$$('.hv-nav__group-title');
  for (let i = 0; i < titles.length; i += 1) {
    const title = (await page.$$('.hv-nav__group-title'))[i];
    if ((await title.getAttribute('aria-expanded')) !== 'true') await title.click();
    labels.push(...(await page.$$eval('.hv-nav__group .hv-nav__list .hv-nav__label', (els) => els.map((e) => e.textContent ?? ''))));
  }
  return labels;
}

describe('application shell', () => {
  const fx = useBrowser();

  it.each<[string, string, string[]]>([
    [
      'a deckhand',
      kDemo.matelot,
      [
        'Tableau de bord', 'Zuver', 'Annonces', 'Alertes', 'Messagerie', 'Voyages', 'Disponibilités', 'Livre de bord', 'Bateaux', 'Flotte (carte)',
        'Inventaire', 'Dashboard stock', 'Mouvements stock', 'Fournisseurs', 'Interventions',
        'Démarches & formulaires',
        'Empreinte CO₂',
      ],
    ],
    ['an accountant firm member', kDemo.firmAccountant, ['Tableau de bord', 'Cabinet comptable', 'Flotte', 'Mon organisation']],
  ])('shows %s exactly the items of their role', async (_who, email, expected) => {
    await signIn(fx.page, fx.serviceOrigin, email, fx.demoPassword);
    expect(await navigationLabels(fx.page)).toEqual(expected);
  });

  it.each<[string, string, string[], string[]]>([
    ['the owner', kDemo.owner, ['Équipe', 'Rôles', "Journal d'audit", 'Clés API', 'Webhooks', 'Carburant', 'Mon organisation', 'Rapport CSRD'], ['Bateaux affrétés', 'Cabinet comptable', 'Partages affréteur', 'Calcul de rentabilité']],
    ['the administrator', kDemo.admin, ['Équipe', 'Rôles', 'Webhooks'], ['Bateaux affrétés']],
    ['the manager', kDemo.manager, ['Partenaires', 'Contrats', 'Statistiques'], ['Équipe', 'Rôles', "Journal d'audit", 'Webhooks', 'Mon organisation']],
    ['the accountant of the shipowner', kDemo.accountant, ['Factures', 'Factures appro', 'Rapport CSRD'], ['Livre de bord', 'Messagerie', 'Équipe']],
    ['a captain', kDemo.capitaine, ['Livre de bord', 'Contrats', 'Services', 'Maintenance'], ['Statistiques', 'Équipe', 'Factures']],
    ['the charterer', kDemo.charterer, ['Bateaux affrétés', 'Partages affréteur', 'Équipe'], ['Cabinet comptable']],
  ])('shows %s their items and hides the others', async (_who, email, shown, hidden) => {
    await signIn(fx.page, fx.serviceOrigin, email, fx.demoPassword);
    const labels = await navigationLabels(fx.page);
    for (const label of shown) expect(labels, label).toContain(label);
    for (const label of hidden) expect(labels, label).not.toContain(label);
  });

  it('opens the group of the current page by itself and keeps one group open', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/factures/12`);
    await fx.page.waitForSelector('nav.hv-nav');
    const open = () => fx.page.$$eval('.hv-nav__group-title[aria-expanded=true]', (els) => els.map((e) => e.textContent));
    expect(await open()).toEqual(['Documents▾']);
    await fx.page.click('.hv-nav__group-title >> text=Stats');
    expect(await open()).toEqual(['Stats▾']);
    await fx.page.click('text=Statistiques flotte');
    await expect.poll(() => new URL(fx.page.url()).pathname).toBe('/armateur/statistiques-flotte');
    await fx.page.goto(`${fx.serviceOrigin}/armateur/alertes-stock`);
    await expect.poll(() => new URL(fx.page.url()).pathname).toBe('/armateur/alertes');
  });

  it('switches language and theme, and follows the system preference live', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.selectOption('[data-testid=language-select]', 'en');
    await expect.poll(() => fx.page.textContent('[data-group=main] .hv-nav__label')).toBe('Dashboard');
    expect(await fx.page.textContent('.hv-user__role')).toBe('Owner'); // a system role in the interface's language
    expect(await fx.page.evaluate(() => [localStorage.getItem('halovarde_locale'), document.documentElement.lang])).toEqual(['en', 'en']);
    await fx.page.selectOption('[data-testid=language-select]', 'nl');
    await expect.poll(() => fx.page.textContent('.hv-nav__signout')).toBe('Afmelden');

    const theme = () => fx.page.evaluate(() => [document.documentElement.dataset.theme, localStorage.getItem('halovarde_theme')]);
    await fx.page.click('[data-theme-choice=dark]');
    expect(await theme()).toEqual(['dark', 'dark']);
    await fx.page.click('[data-theme-choice=light]');
    expect(await theme()).toEqual(['light', 'light']);
    await fx.page.emulateMedia({ colorScheme: 'dark' });
    await fx.page.click('[data-theme-choice=system]');
    expect(await theme()).toEqual(['dark', 'system']);
    expect(await fx.page.getAttribute('[data-theme-choice=system]', 'title')).toBe('Systeem (volgt uw apparaat: donker)');
    await fx.page.emulateMedia({ colorScheme: 'light' });
    await expect.poll(theme).toEqual(['light', 'system']);
    await fx.page.reload();
    await fx.page.waitForSelector('nav.hv-nav');
    expect(await theme()).toEqual(['light', 'system']);
    expect(await fx.page.textContent('.hv-nav__signout')).toBe('Afmelden');
  });

  it('opens the help of the page, highlights a zone, and says when a page has none', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    expect(await fx.page.getAttribute('[data-testid=help-button]', 'title')).toBe("Afficher l'aide de cette page");
    await fx.page.click('[data-testid=help-button]');
    expect(await fx.page.textContent('.hv-help-panel h2')).toBe('Tableau de bord et navigation');
    await fx.page.click('.hv-help-zone >> text=Votre profil');
    expect(await fx.page.getAttribute('.hv-user', 'class')).toContain('hv-help-highlight');
    await expect.poll(() => fx.page.getAttribute('.hv-user', 'class'), { timeout: 5_000 }).not.toContain('hv-help-highlight');
    await fx.page.keyboard.press('Escape');
    expect(await fx.page.$('.hv-help-panel')).toBeNull();

    await fx.page.click('text=Bateaux');
    await fx.page.waitForSelector('[data-page=BoatsListPage]');
    await fx.page.click('[data-testid=help-button]');
    await expect.poll(() => fx.page.textContent('.hv-help-panel h2')).toBe('Ma flotte');
    await fx.page.keyboard.press('Escape');

    await fx.page.goto(`${fx.serviceOrigin}/armateur/jeu`);
    await expect.poll(() => fx.page.getAttribute('[data-testid=help-button]', 'title')).toBe('Aide non disponible sur cette page');
    await fx.page.click('[data-testid=help-button]');
    expect(await fx.page.textContent('.hv-help-panel')).toContain('Aide indisponible');
  });

  it('on a narrow window, opens the navigation as a drawer and closes it on navigation or on the backdrop', async () => {
    await fx.page.setViewportSize({ width: 700, height: 800 });
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const navLeft = () => fx.page.evaluate(() => document.querySelector('nav.hv-nav')!.getBoundingClientRect().right);
    await expect.poll(navLeft).toBeLessThanOrEqual(0);
    await fx.page.click('[aria-label="Ouvrir le menu"]');
    await expect.poll(navLeft).toBeGreaterThan(200);
    await fx.page.click('.hv-nav >> text=Voyages');
    await expect.poll(() => new URL(fx.page.url()).pathname).toBe('/armateur/voyages');
    await expect.poll(navLeft).toBeLessThanOrEqual(0);
    await fx.page.click('[aria-label="Ouvrir le menu"]');
    await expect.poll(navLeft).toBeGreaterThan(200);
    await fx.page.mouse.click(680, 400); // the backdrop beside the drawer
    await expect.poll(navLeft).toBeLessThanOrEqual(0);
    await fx.page.click('.hv-topbar [aria-label="Tableau de bord"]');
    await expect.poll(() => new URL(fx.page.url()).pathname).toBe('/armateur');
  });

  it('shows the connection-lost overlay after 2.5 s offline, then the restored notice', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.context.setOffline(true);
    await expect.poll(() => fx.page.textContent('[data-testid=offline-indicator]')).toBe('Hors ligne');
    await fx.page.waitForSelector('text=Connexion perdue', { timeout: 5_000 });
    await fx.page.click('text=Continuer hors-ligne');
    expect(await fx.page.textContent('.hv-offline-badge')).toBe('Hors connexion');
    await fx.context.setOffline(false);
    await fx.page.waitForSelector('text=Connexion rétablie', { timeout: 20_000 });
    expect(await fx.page.$('.hv-offline-badge')).toBeNull();
    await expect.poll(() => fx.page.$('[data-testid=offline-indicator]'), { timeout: 5_000 }).toBeNull();
  });
});
