// The fleet screens in Chromium against the real service and the demo fleet: the list, a boat
// entered by hand, an engine reading the service refuses, and the sheet's tabs.
import { describe, expect, it } from 'vitest';
import { kDemo, signIn } from '../support/accounts.ts';
import { useBrowser } from '../support/page.ts';
import { api, apiToken } from '../support/service-api.ts';

describe('fleet', () => {
  const fx = useBrowser();
  const cardNames = () => fx.page.$$eval('.hv-boat-card__name', (els) => els.map((e) => e.textContent ?? ''));

  it('lists the demo fleet with its tabs, and a boat entered by hand appears in it', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux`);
    await fx.page.waitForSelector('.hv-boat-card');
    expect(await fx.page.textContent('h1')).toBe('Ma flotte');
    const names = await cardNames();
    expect(names).toEqual(expect.arrayContaining(['Le Vaillant', 'Ville de Conflans', 'Marie-Jo', 'Oise']));
    const tabs = await fx.page.$$eval('[role=tab]', (els) => els.map((e) => e.textContent ?? ''));
    expect(tabs[0]).toMatch(/^Bateaux \(\d+\)$/);
    expect(tabs[1]).toMatch(/^Barges \(\d+\)$/);
    await fx.page.click('[role=tab]:nth-child(2)');
    await fx.page.waitForSelector('text=Ajouter une barge');
    expect(await cardNames()).not.toContain('Le Vaillant');
    await fx.page.click('[role=tab]:nth-child(1)');

    await fx.page.click('text=Ajouter un bateau');
    await fx.page.click('text=Saisir à la main');
    await fx.page.click('.hv-modal__footer >> text=Enregistrer');
    await fx.page.waitForSelector('text=Nom obligatoire');
    await fx.page.fill('input[name=name]', 'Belle <b>Étoile</b>');
    await fx.page.fill('input[name=length_overall]', '85,5');
    await fx.page.fill('input[name=home_port]', 'Rouen');
    await fx.page.click('.hv-modal__footer >> text=Enregistrer');
    await fx.page.waitForSelector('.hv-modal', { state: 'detached' });
    await fx.page.waitForSelector('.hv-boat-card__name:text("Belle <b>Étoile</b>")');
    const card = fx.page.locator('.hv-boat-card', { hasText: 'Belle <b>Étoile</b>' });
    expect(await card.textContent()).toContain('85,5 m');
    expect(await card.locator('b').count()).toBe(0);
  });

  it('refuses an engine reading below the last one with the service message', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const boats = await api<{ data: { id: string; name: string }[] }>(fx.serviceOrigin, token, '/api/boats?include_barges=true');
    const conflans = boats.data.find((b) => b.name === 'Ville de Conflans')!;
    const engines = await api<{ data: { id: string; label: string; last_reading: { hours: number } }[] }>(fx.serviceOrigin, token, `/api/boats/${conflans.id}/engines`);
    const engine = engines.data[0];
    const last = engine.last_reading.hours;

    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux/${conflans.id}?tab=engines`);
    await fx.page.waitForSelector(`[data-engine-id="${engine.id}"]`);
    await fx.page.click(`[data-engine-id="${engine.id}"] >> text=Relevé d'heures`);
    // Below the reading the screen shows: refused before sending.
    await fx.page.fill('input[name=hours]', String(last - 10).replace('.', ','));
    await fx.page.click('.hv-modal__footer >> text=Enregistrer');
    await fx.page.waitForSelector('.hv-modal .hv-notice--danger');
    expect(await fx.page.textContent('.hv-modal .hv-notice--danger')).toMatch(/^Inférieur au dernier relevé \(.+ h\)\.$/);

    // Someone else records a later reading meanwhile: the screen's figure is stale, the service refuses.
    await api(fx.serviceOrigin, token, `/api/engines/${engine.id}/readings`, { method: 'POST', body: { hours: last + 20 } });
    await fx.page.fill('input[name=hours]', `${last + 5},5`);
    await fx.page.click('.hv-modal__footer >> text=Enregistrer');
    await fx.page.waitForFunction(
      (text) => document.querySelector('.hv-modal .hv-notice--danger')?.textContent?.includes(text),
      `Inférieur au dernier relevé (${last + 20} h).`,
    );
    await fx.page.click('.hv-modal__footer >> text=Annuler');
    await fx.page.waitForSelector(`[data-engine-id="${engine.id}"] >> text=aujourd'hui`);
  });

  it('opens the sheet on a tab and switches to another one', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux`);
    await fx.page.click('.hv-boat-card__open:has-text("Le Vaillant")');
    await fx.page.waitForSelector('[data-tab=characteristics]');
    expect(await fx.page.textContent('h1')).toBe('Le Vaillant');
    await fx.page.waitForSelector('[data-testid=ais-card]');
    expect(await fx.page.textContent('[data-testid=ais-card]')).toContain('Aucune trame statique reçue');

    await fx.page.click('[role=tab]:has-text("Moteurs")');
    await fx.page.waitForSelector('text=Moteur bâbord');
    expect(new URL(fx.page.url()).searchParams.get('tab')).toBe('engines');
    expect(await fx.page.textContent('[data-tab=engines]')).toMatch(/2 moteurs de propulsion · 1\s400 ch installés/);

    await fx.page.click('[role=tab]:has-text("Consommation")');
    await fx.page.waitForSelector('[data-testid=oil-waste-log] table');
    expect(await fx.page.textContent('[data-testid=oil-waste-log]')).toContain('Station de déshuilage du Port de Rouen');
  });

  it('searches the registers only with a whole code and points to the fleet\'s own boat', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux`);
    await fx.page.click('text=Ajouter un bateau');
    expect(await fx.page.textContent('.hv-modal')).toContain('Comment voulez-vous remplir les caractéristiques ?');
    await fx.page.click('.hv-modal >> text=Par code MMSI / ENI');
    const search = fx.page.locator('.hv-modal button[type=submit]');
    await fx.page.fill('input[name=mmsi]', '22601-234');
    expect(await fx.page.inputValue('input[name=mmsi]')).toBe('22601234');
    expect(await search.isDisabled()).toBe(true);
    await fx.page.fill('input[name=mmsi]', '2260123401');
    expect(await fx.page.inputValue('input[name=mmsi]')).toBe('226012340');
    expect(await search.isDisabled()).toBe(false);
    await search.click();
    await fx.page.waitForSelector('text=Sources interrogées :');
    const review = (await fx.page.textContent('.hv-modal')) ?? '';
    expect(review).toContain('Registre ANFR');
    expect(review).toContain('⚠ Ce bateau est déjà dans votre flotte');
    expect(review).toContain('MMSI · Le Vaillant');
    expect(await fx.page.$('text=Créer le bateau')).toBeNull();
    await fx.page.click('.hv-modal >> text=Ouvrir la fiche existante');
    await expect.poll(() => fx.page.textContent('h1')).toBe('Le Vaillant');
  });

  it('creates a boat from a look-up that found no conflict and opens its sheet', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux`);
    await fx.page.click('text=Ajouter un bateau');
    await fx.page.click('.hv-modal >> text=Par code MMSI / ENI');
    await fx.page.fill('input[name=eni]', '09876543');
    await fx.page.click('.hv-modal button[type=submit]');
    await fx.page.click('.hv-modal >> text=Créer le bateau');
    await expect.poll(() => fx.page.textContent('h1')).toBe('(à compléter)');
    expect(await fx.page.textContent('[data-tab=characteristics]')).toContain('09876543');
  });

  it('runs the enrichment of a boat at once and says when the registers gave nothing', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux`);
    await fx.page.click('.hv-boat-card__open:has-text("Marie-Jo")');
    await fx.page.click('.hv-page-header >> text=Compléter via MMSI/ENI');
    await fx.page.waitForSelector('.hv-modal >> text=Sources interrogées :');
    const text = (await fx.page.textContent('.hv-modal')) ?? '';
    expect(text).toContain('Registre ANFR');
    expect(text).toContain('AIS');
    expect(text).toContain('Aucune information trouvée dans les registres.');
    expect(text).not.toContain('déjà dans votre flotte');
  });

  it('uploads a photo that becomes the cover and keeps its caption', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const boat = await api<{ id: string }>(fx.serviceOrigin, token, '/api/boats', { method: 'POST', body: { name: 'Photogénique' } });
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux/${boat.id}?tab=photos`);
    await fx.page.waitForSelector('text=Aucune photo.');
    // A 1 × 1 PNG.
    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
    await fx.page.setInputFiles('input[type=file]', { name: 'pont.png', mimeType: 'image/png', buffer: png });
    await fx.page.waitForSelector('.hv-photo img');
    expect(await fx.page.textContent('.hv-photo')).toContain('Couverture');
    await fx.page.fill('.hv-photo input', 'Vue du pont');
    await fx.page.click('h1');
    await expect
      .poll(async () => (await api<{ data: { caption: string | null }[] }>(fx.serviceOrigin, token, `/api/boats/${boat.id}/photos`)).data[0]?.caption)
      .toBe('Vue du pont');
  });

  it('edits a boat from its sheet and lists its equipment', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const boat = await api<{ id: string }>(fx.serviceOrigin, token, '/api/boats', { method: 'POST', body: { name: 'Saint-Martin', flag_country_code: 'FR' } });
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux/${boat.id}`);
    await fx.page.waitForSelector('text=Ce bateau n\'a ni MMSI ni ENI renseigné', { timeout: 10_000 });
    await fx.page.click('.hv-page-header >> text=Modifier');
    await fx.page.selectOption('select[name=status]', 'laid_up');
    await fx.page.fill('input[name=flag_country_code]', 'be');
    await fx.page.click('.hv-modal__footer >> text=Enregistrer');
    await fx.page.waitForSelector('.hv-modal', { state: 'detached' });
    await expect.poll(() => fx.page.textContent('.hv-page-header')).toContain('Désarmé');
    const saved = await api<{ status: string; flag_country_code: string }>(fx.serviceOrigin, token, `/api/boats/${boat.id}`);
    expect(saved).toMatchObject({ status: 'laid_up', flag_country_code: 'BE' });

    await fx.page.click('.hv-tabs >> text=Équipements');
    await fx.page.waitForSelector('text=Aucun équipement enregistré.');
    // The equipment page is one of the sheet's tabs, and the menu still shows where it belongs.
    expect(await fx.page.textContent('[role=tab][aria-selected=true]')).toBe('Équipements');
    expect(await fx.page.textContent('.hv-nav__item--active .hv-nav__label')).toBe('Bateaux');
    await fx.page.click('text=Ajouter un équipement');
    await fx.page.click('.hv-modal__footer >> text=Enregistrer');
    await fx.page.waitForSelector('.hv-modal >> text=Nom obligatoire');
    await fx.page.fill('.hv-modal input >> nth=0', 'Radar');
    await fx.page.click('.hv-modal__footer >> text=Enregistrer');
    await fx.page.waitForSelector('.hv-link-button:text("Radar")');
    await fx.page.click('.hv-link-button:text("Radar")');
    await fx.page.waitForSelector('text=Aucun article compatible.');
  });

  it('shows the service message when a data sheet cannot be read', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const token = await apiToken(fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    const pdf = Buffer.from('%PDF-1.4\n1 0 obj\n<< >>\nendobj\n%%EOF\n');
    const form = new FormData();
    form.append('file', new Blob([pdf], { type: 'application/pdf' }), 'fiche.pdf');
    const direct = await fetch(`${fx.serviceOrigin}/api/boats/analyze`, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: form });
    expect(direct.ok).toBe(false);
    const message = ((await direct.json()) as { error: { message: string } }).error.message;

    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux`);
    await fx.page.click('text=Ajouter un bateau');
    await fx.page.click('.hv-modal >> text=Depuis un PDF');
    await fx.page.setInputFiles('.hv-modal input[type=file]', { name: 'fiche.pdf', mimeType: 'application/pdf', buffer: pdf });
    await fx.page.waitForSelector('.hv-modal .hv-notice--danger');
    expect(await fx.page.textContent('.hv-modal .hv-notice--danger')).toBe(message);
    expect(await fx.page.inputValue('input[name=name]')).toBe('');
  });

  it('shows "Bateau introuvable" for an unknown boat', async () => {
    await signIn(fx.page, fx.serviceOrigin, kDemo.owner, fx.demoPassword);
    await fx.page.goto(`${fx.serviceOrigin}/armateur/bateaux/00000000-0000-4000-8000-000000000000`);
    await fx.page.waitForSelector('text=Bateau introuvable');
  });
});
