import { describe, expect, it } from 'vitest';
import { shipTypeLabel } from './ship-type-label';

describe('ship type labels', () => {
  it.each<[string, string]>([
    ['de', 'Motorgüterschiff'],
    ['nl', 'Motorvrachtschip'],
    ['it', 'Automoteur'],
    ['es', 'Automoteur'],
  ])('labels a ship type in %s, else in French', (language, label) => {
    const type = { code: 8010, name_fr: 'Automoteur', name_en: 'Motor freighter', name_nl: 'Motorvrachtschip', name_de: 'Motorgüterschiff' };
    expect(shipTypeLabel(type, language)).toBe(label);
  });

  it('falls back to the code without any name', () => {
    expect(shipTypeLabel({ code: 1900, name_fr: '', name_en: null, name_nl: null, name_de: null }, 'en')).toBe('1900');
  });
});
