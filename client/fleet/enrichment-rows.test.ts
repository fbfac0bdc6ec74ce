import { describe, expect, it } from 'vitest';
import { enrichmentPatch, enrichmentRows, sameValue } from './enrichment-rows';

describe('enrichment', () => {
  it.each<[unknown, unknown, boolean]>([
    [null, '', true],
    [undefined, '  ', true],
    [' FMVA ', 'fmva', true],
    [110, '110', true],
    [110, 110.5, false],
    [null, 'FMVA', false],
  ])('%j and %j are the same value: %s', (a, b, same) => expect(sameValue(a, b)).toBe(same));

  it('lists the found values that differ, ticks the empty ones, cuts the date on apply', () => {
    const boat = { name: 'Le Vaillant', call_sign: null, length_overall: 110, beam_overall: 11.4, licensee_name: 'SARL Seine', flag_country_code: 'FR' };
    const draft = {
      name: 'LE VAILLANT', call_sign: 'FMVA', length_overall: 109.9, beam_overall: null, licensee_name: 'Transports Seine',
      licensee_attribution_date: '2019-04-02T00:00:00Z', flag_country_code: 'fr', mmsi: '226012340',
    };
    const rows = enrichmentRows(boat, draft, { call_sign: { source: 'AIS' } });
    expect(rows.map((r) => [r.field, r.empty, r.source])).toEqual([
      ['call_sign', true, 'AIS'],
      ['length_overall', false, null],
      ['licensee_name', false, null],
      ['licensee_attribution_date', true, null],
    ]);
    const ticked = new Set(rows.filter((r) => r.empty).map((r) => r.field));
    expect(enrichmentPatch(rows, ticked)).toEqual({ call_sign: 'FMVA', licensee_attribution_date: '2019-04-02' });
  });
});
