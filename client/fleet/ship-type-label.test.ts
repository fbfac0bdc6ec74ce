import { afterEach, describe, expect, it } from 'vitest';
import { applyLanguage, type Language } from '../core/i18n/i18n';
import { shipTypeLabel } from './ship-type-label';

describe('ship type labels', () => {
  afterEach(async () => {
    await applyLanguage('fr');
  });

  it.each<[string, string]>([
    ['de', 'Motorgüterschiff'],
    ['nl', 'Motorvrachtschip'],
    ['it', 'Motonave da carico'],
    ['es', 'Motonave de carga'],
  ])('labels a ship type in %s, from the client\'s own list where the reference has no name', async (language, label) => {
    await applyLanguage(language as Language);
    const type = { code: 8010, name_fr: 'Automoteur', name_en: 'Motor freighter', name_nl: 'Motorvrachtschip', name_de: 'Motorgüterschiff' };
    expect(shipTypeLabel(type, language)).toBe(label);
  });

  it('falls back to French, then to the code, for a type neither the reference nor the client names', () => {
    expect(shipTypeLabel({ code: 9999, name_fr: 'Automoteur', name_en: null, name_nl: null, name_de: null }, 'it')).toBe('Automoteur');
  });

  it('falls back to the code without any name', () => {
    expect(shipTypeLabel({ code: 9999, name_fr: '', name_en: null, name_nl: null, name_de: null }, 'en')).toBe('9999');
  });
});
