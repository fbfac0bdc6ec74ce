import { describe, expect, it } from 'vitest';
import { findZoneElement } from './help-panel';
import { findHelpKey, helpFor, helpLanguage, helpSlug, patternMatches, registerHelp } from './help-registry';

describe('help look-up', () => {
  const keys = ['/armateur', '/armateur/bateaux', '/armateur/bateaux/:id', '/armateur/bateaux/:id/equipements', '/armateur/affretes/:boatId/voyages/:voyageId', 'modal:nouveau-voyage'];

  it.each([
    ['/armateur/bateaux/42', '/armateur/bateaux/:id'],
    ['/armateur/bateaux', '/armateur/bateaux'],
    ['/armateur/bateaux/42/equipements', '/armateur/bateaux/:id/equipements'],
    ['/armateur/affretes/7/voyages/9', '/armateur/affretes/:boatId/voyages/:voyageId'],
    ['/armateur/bateaux/42/autre', null],
    ['/armateur/voyages/42', null],
    ['modal:nouveau-voyage', 'modal:nouveau-voyage'],
    ['modal:inconnu', null],
  ])('%s → %s', (path, key) => {
    expect(findHelpKey(path, keys)).toBe(key);
  });

  it('needs a parameter segment to match by pattern', () => {
    expect(patternMatches('/armateur/bateaux', '/armateur/bateaux')).toBe(false);
    expect(patternMatches('/a/:x', '/a/')).toBe(false);
  });

  it.each([
    ['en-GB', 'en'],
    ['de', 'de'],
    ['pt-BR', 'fr'],
    ['fr-FR', 'fr'],
    ['ES', 'es'],
  ])('the help language for %s is %s', (language, expected) => {
    expect(helpLanguage(language)).toBe(expected);
  });

  it('falls back to French for a language the entry lacks', () => {
    registerHelp({ '/essai/:id': { fr: { title: 'Essai' }, en: { title: 'Trial' } } });
    expect(helpFor('/essai/3', 'en')?.title).toBe('Trial');
    expect(helpFor('/essai/3', 'it')?.title).toBe('Essai');
  });

  it.each([
    ['Bateaux & équipage (2)', 'bateaux-equipage-2'],
    ["  Journal d'audit  ", 'journal-d-audit'],
    ['Écluses — Œuvre', 'ecluses-uvre'],
    ['Menu de navigation', 'menu-de-navigation'],
  ])('slug of %j is %s', (label, slug) => {
    expect(helpSlug(label)).toBe(slug);
  });

  it('finds a zone element by number first, then by the slug of its French label', () => {
    document.body.innerHTML = '<div data-help="mot-de-passe-oublie" id="by-slug"></div><div data-help="2" id="by-number"></div>';
    expect(findZoneElement(2, 'Mot de passe oublié')?.id).toBe('by-number');
    expect(findZoneElement(5, 'Mot de passe oublié')?.id).toBe('by-slug');
    expect(findZoneElement(5, 'Inconnu')).toBeNull();
    document.body.innerHTML = '';
  });
});
