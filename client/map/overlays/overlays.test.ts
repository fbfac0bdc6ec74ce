import { describe, expect, it } from 'vitest';
import { bridgeVerdict } from './bridge-verdict';
import { drawnMarks, markLabels } from './distance-marks';
import { gateLines, kMetresPerDegreeLat, kMetresPerDegreeLng } from './lock-gates';
import { queryBox } from './query-box';

describe('kilometre marks', () => {
  it.each([
    [123.04, true],
    [123.05, true],
    [122.96, true],
    [123.5, false],
    [123.06, false],
    [0, true],
    [Number.NaN, false],
  ])('%s km drawn: %s', (km, drawn) => {
    expect(drawnMarks([{ lng: 2, lat: 48, km }])).toHaveLength(drawn ? 1 : 0);
  });

  it('labels the first 150 drawn marks from zoom 12 only, with the rounded kilometre', () => {
    const marks = Array.from({ length: 400 }, (_, i) => ({ lng: 2, lat: 48, km: i / 2 + 0.04 }));
    expect(markLabels(marks, 11.9)).toEqual([]);
    const labels = markLabels(marks, 12);
    expect(labels).toHaveLength(150);
    expect(labels.slice(0, 3).map((l) => l.text)).toEqual(['0', '1', '2']);
  });
});

describe('bridge verdicts', () => {
  const boat = { air_draught_cm: 700, air_draught_max_cm: 900 };
  it.each([
    [650, boat, 'blocked'],
    [800, boat, 'lower'],
    [920, boat, 'tight'],
    [950, boat, 'ok'],
    [929, boat, 'tight'],
    [930, boat, 'ok'],
    [650, {}, 'unknown'],
    [2000, { air_draught_cm: null, air_draught_max_cm: 900 }, 'unknown'],
    // Without a higher maximum the air draught itself is what must pass.
    [720, { air_draught_cm: 700, air_draught_max_cm: null }, 'tight'],
    [740, { air_draught_cm: 700, air_draught_max_cm: 600 }, 'ok'],
    // A bridge whose clearance the reference does not know cannot be judged.
    [null, boat, 'unknown'],
  ])('clearance %s cm with %o: %s', (clearance, air, verdict) => {
    expect(bridgeVerdict(clearance, air)).toBe(verdict);
  });
});

describe('the overlay query box', () => {
  it.each([
    ['a small view: half the visible size', { west: 2.3, south: 48.8, east: 2.4, north: 48.9, centre: { lng: 2.35, lat: 48.85 } }, '2.300,48.800,2.400,48.900'],
    ['a wide view: capped at 0.4°', { west: -5, south: 42, east: 8, north: 51, centre: { lng: 1.5, lat: 46.5 } }, '1.100,46.100,1.900,46.900'],
    ['negative coordinates', { west: -1.1, south: -0.1, east: -0.9, north: 0.1, centre: { lng: -1, lat: 0 } }, '-1.100,-0.100,-0.900,0.100'],
  ])('%s', (_name, area, bbox) => {
    expect(queryBox(area)).toEqual({ bbox, clng: area.centre.lng, clat: area.centre.lat });
  });
});

describe('lock gates', () => {
  const metres = (from: [number, number], to: [number, number]) =>
    Math.hypot((to[0] - from[0]) * kMetresPerDegreeLng * Math.cos((48 * Math.PI) / 180), (to[1] - from[1]) * kMetresPerDegreeLat);

  it('draws the axis and a 24 m door across it at each gate; unmapped locks are listed', () => {
    const lines = gateLines([
      { name: 'Suresnes', has_gates: true, gate_a: { lat: 48, lng: 2 }, gate_b: { lat: 48.001, lng: 2 } },
      { name: 'Andrésy', has_gates: false },
      { name: 'Méricourt', has_gates: true, gate_a: { lat: 48.1, lng: 1.9 }, gate_b: null },
    ]);
    expect(lines.axes).toEqual([[[2, 48], [2, 48.001]]]);
    expect(lines.missing).toEqual(['Andrésy', 'Méricourt']);
    expect(lines.doors).toHaveLength(2);
    for (const [from, to] of lines.doors) {
      expect(metres(from, to)).toBeCloseTo(24, 6);
      // The axis runs north, so the doors run east-west.
      expect(to[1] - from[1]).toBeCloseTo(0, 12);
    }
    // Each door is centred on its gate.
    expect((lines.doors[1][0][1] + lines.doors[1][1][1]) / 2).toBeCloseTo(48.001, 12);
  });
});
