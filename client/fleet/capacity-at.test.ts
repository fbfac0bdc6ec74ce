import { describe, expect, it } from 'vitest';
import { capacityAt } from './capacity-at';
import type { CapacityRow } from './fleet-types';

describe('capacity table', () => {
  const table: CapacityRow[] = [
    { tirant_eau_m: 3.0, vrac_t: 2700, cereales_t: 2500, farine_t: null, ferrailles_t: 1900 },
    { tirant_eau_m: 2.0, vrac_t: 1500, cereales_t: 1400, farine_t: 1000, ferrailles_t: null },
    { tirant_eau_m: 3.5, vrac_t: 3050, cereales_t: null, farine_t: 2000, ferrailles_t: 2200 },
  ];
  it.each<[number, 'vrac_t' | 'cereales_t' | 'farine_t' | 'ferrailles_t', number | null]>([
    [2.0, 'vrac_t', 1500],
    [2.5, 'vrac_t', 2100],
    [3.25, 'vrac_t', 2875],
    [3.5, 'vrac_t', 3050],
    [1.5, 'vrac_t', null], // below the table
    [3.6, 'vrac_t', null], // above it
    [2.5, 'farine_t', 1333.3333333333333], // between 2.0 and 3.5, the row without flour skipped
    [3.2, 'cereales_t', null], // no grain value above 3.0
    [2.5, 'ferrailles_t', null],
  ])('at %f m, %s is %j', (draught, column, expected) => {
    const value = capacityAt(table, draught, column);
    if (expected === null) expect(value).toBeNull();
    else expect(value).toBeCloseTo(expected, 6);
  });

  it('answers nothing for an empty table', () => {
    expect(capacityAt(null, 2, 'vrac_t')).toBeNull();
    expect(capacityAt([], 2, 'vrac_t')).toBeNull();
  });
});
