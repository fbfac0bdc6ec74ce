import { describe, expect, it } from 'vitest';
import { aisIssues, aisSummary, gapPercent, lastStaticAge, positionAge } from './ais-issues';
import type { AisStatic } from './fleet-types';

const kNow = Date.parse('2026-12-18T12:00:00Z');

describe('AIS transponder check', () => {
  const healthyAis: AisStatic = {
    last_static_at: '2026-12-18T10:30:00Z', callsign: 'FMVA', ship_type_code: 79, inland_ship_type: 8010,
    length_meters: 110, beam_meters: 11.4, draught_meters: 3.2,
  };
  const boat = { length_overall: 110, beam_overall: 11.4, inland_vessel_type: null, mmsi: '226012340' };
  const keys = (ais: Partial<AisStatic>, b: Partial<typeof boat> = {}) => aisIssues({ ...boat, ...b }, { ...healthyAis, ...ais }, kNow).map((i) => `${i.level}:${i.key.replace('fleet.ais.', '')}`);

  it.each<[string, Partial<AisStatic>, Partial<typeof boat>, string[]]>([
    ['a healthy transponder', {}, {}, []],
    ['no static message ever', { last_static_at: null }, {}, ['error:no_static']],
    ['a static message 25 hours old', { last_static_at: '2026-12-17T11:00:00Z' }, {}, ['warning:stale']],
    ['an AIS beam of 0 m (also far from the entered beam)', { beam_meters: 0 }, {}, ['error:beam_absurd', 'warning:beam_gap']],
    ['a missing AIS beam', { beam_meters: null }, {}, []],
    ['no AIS length', { length_meters: null }, {}, ['warning:no_length']],
    ['an AIS draught of 0', { draught_meters: 0 }, {}, ['warning:zero_draught']],
    ['AIS type 20', { ship_type_code: 20 }, {}, ['warning:wing_in_ground']],
    ['no ERI type anywhere', { inland_ship_type: null }, {}, ['warning:no_eri']],
    ['the ERI type on the sheet only', { inland_ship_type: null }, { inland_vessel_type: 8010 as never }, []],
    ['110 m entered against 98 m (10.9 %)', { length_meters: 98 }, {}, ['warning:length_gap']],
    ['110 m entered against 100 m (9.1 %)', { length_meters: 100 }, {}, []],
    ['a beam gap', { beam_meters: 9 }, {}, ['warning:beam_gap']],
    ['no MMSI on the sheet', {}, { mmsi: null as never }, ['warning:no_mmsi']],
    ['everything wrong, in order', { last_static_at: null, beam_meters: 2, length_meters: null, draught_meters: 0, ship_type_code: 20, inland_ship_type: null }, { mmsi: null as never },
      ['error:no_static', 'error:beam_absurd', 'warning:no_length', 'warning:zero_draught', 'warning:wing_in_ground', 'warning:no_eri', 'warning:beam_gap', 'warning:no_mmsi']],
  ])('%s', (_what, ais, b, expected) => expect(keys(ais, b)).toEqual(expected));

  it('computes the gap against the entered value, 100 % when nothing was entered', () => {
    expect(gapPercent(110, 98)).toBeCloseTo(10.909, 3);
    expect(gapPercent(110, 100)).toBeCloseTo(9.091, 3);
    expect(gapPercent(0, 12)).toBe(100);
  });

  it('sums up by errors first, then every issue', () => {
    const error = { level: 'error' as const, key: 'x' };
    const warning = { level: 'warning' as const, key: 'y' };
    expect(aisSummary([error, warning, warning])).toEqual({ level: 'error', key: 'fleet.ais.summary_errors', values: { count: 1 } });
    expect(aisSummary([warning, warning])).toEqual({ level: 'warning', key: 'fleet.ais.summary_warnings', values: { count: 2 } });
    expect(aisSummary([])).toEqual({ key: 'fleet.ais.healthy' });
  });

  it.each<[number | null, string, Record<string, number> | undefined]>([
    [null, 'age_never', undefined],
    [0, 'age_under_hour', undefined],
    [5, 'age_hours', { hours: 5 }],
    [35, 'age_days', { days: 1 }],
    [36, 'age_days', { days: 2 }],
  ])('last static message %j hours ago reads %s', (hours, key, values) => expect(lastStaticAge(hours)).toEqual({ key: `fleet.ais.${key}`, values }));

  it.each<[number, string, number]>([
    [59, 'age_s', 59],
    [60, 'age_min', 1],
    [3599, 'age_min', 59],
    [3600, 'age_h', 1],
    [86399, 'age_h', 23],
    [86400 * 3 + 5, 'age_d', 3],
  ])('a position %i s old reads %s %i', (seconds, key, count) => expect(positionAge(seconds)).toEqual({ key: `fleet.position.${key}`, values: { count } }));
});
