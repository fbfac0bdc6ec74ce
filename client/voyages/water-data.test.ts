import { describe, expect, it } from 'vitest';
import { waterDataLines, waterDataUnavailable } from './water-data';

describe('water data of a planned lock', () => {
  const perLock = [
    {
      sequence_order: 2,
      level: { name: 'Paris-Austerlitz', value: 2.46, unit: 'm', measuredAt: '2026-12-19T06:00:00Z', stale: true },
      discharge: { name: 'Paris-Austerlitz', value: '312.04', unit: 'm3/s', measuredAt: null, stale: false },
    },
    { sequence_order: 3, level: { name: null, value: null, unit: 'm' }, discharge: null },
  ];

  it('matches on the position in the list and rounds to one decimal', () => {
    expect(waterDataLines(perLock, 2)).toEqual([
      { labelKey: 'voyages.route.water_level', value: 2.5, unit: 'm', stale: true, station: 'Paris-Austerlitz', measuredAt: '2026-12-19T06:00:00Z' },
      { labelKey: 'voyages.route.water_discharge', value: 312, unit: 'm3/s', stale: false, station: 'Paris-Austerlitz', measuredAt: null },
    ]);
    expect(waterDataLines(perLock, 1)).toEqual([]);
    expect(waterDataLines(undefined, 2)).toEqual([]);
  });

  it('keeps a measure without value as absent', () => {
    const [level, discharge] = waterDataLines(perLock, 3);
    expect([level.value, level.station, discharge.value, discharge.unit, discharge.stale]).toEqual([null, null, null, '', false]);
    expect(waterDataLines([{ sequence_order: 1, level: { value: 'n/a' }, discharge: { value: ' ' } }], 1).map((l) => l.value)).toEqual([null, null]);
  });

  it.each([
    [{ available: false, message: 'Aucune source : pas de données.' }, 'voyages.route.no_water_data'],
    [{ available: false }, null],
    [{ available: true, message: 'ignored' }, null],
    [undefined, null],
  ])('no-data notice for %o', (answer, expected) => {
    expect(waterDataUnavailable(answer)).toBe(expected);
  });
});
