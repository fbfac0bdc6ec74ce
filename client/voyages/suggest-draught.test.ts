import { describe, expect, it } from 'vitest';
import { suggestDraught } from './suggest-draught';

describe('draught suggestion', () => {
  const table = [
    { tirant_eau_m: 2.5, vrac_t: 800, cereales_t: null, farine_t: 700, ferrailles_t: null },
    { tirant_eau_m: 2.0, vrac_t: 500, cereales_t: null, farine_t: 400, ferrailles_t: null },
  ];
  it.each([
    ['sable', 650, 2.25],
    ['sable', 300, 2.0],
    ['sable', 900, 2.5],
    ['Farine de blé', 550, 2.25],
    ['blé', 650, null],
    ['sable', 0, null],
    ['Sable de Loire', 650, 2.25],
    ['Orge de brasserie', 650, null],
  ])('%s, %s t → %s m', (cargo, tonnage, draught) => {
    expect(suggestDraught(table, cargo, tonnage)).toBe(draught);
  });
});
