import { describe, expect, it } from 'vitest';
import { calibrationBadge, chartScale, markerRadius, voyageDelta } from './consumption-figures';

describe('consumption', () => {
  it.each<[number, number, string, number]>([
    [4, 7.6, 'calibrated', 8],
    [9, 5.2, 'calibrated', 5],
    [3, 12.4, 'calibrating', 12],
    [1, 15, 'calibrating', 15],
    [0, 25, 'uncalibrated', 25],
  ])('%i refills at ±%f %% read %s ±%i', (refills, accuracy, key, pct) => expect(calibrationBadge(refills, accuracy)).toMatchObject({ key: `fleet.consumption.${key}`, values: { pct } }));

  it('sizes markers and axes', () => {
    expect(markerRadius(0)).toBe(2);
    expect(markerRadius(3)).toBe(4);
    expect(markerRadius(1000)).toBe(6);
    expect(chartScale([])).toEqual({ maxSpeed: 9, maxLph: 50 });
    expect(chartScale([{ speed_knots: 11.5, liters_per_hour: 42 }, { speed_knots: 4, liters_per_hour: 130 }])).toEqual({ maxSpeed: 11.5, maxLph: 130 });
  });

  it.each<[number | null, number | null, string | null]>([
    [800, 900, '+12.5'],
    [1000, 970, '-3.0'],
    [500, 500, '+0.0'],
    [0, 300, null],
    [300, null, null],
  ])('estimated %j, actual %j: delta %j', (estimated, actual, delta) => expect(voyageDelta(estimated, actual)).toBe(delta));
});
