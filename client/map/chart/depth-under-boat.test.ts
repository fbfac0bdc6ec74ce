import { describe, expect, it } from 'vitest';
import { depthText, depthUnderBoat, haversineMetres, type DepthArea } from './depth-under-boat';

const boat = { lng: 2.35, lat: 48.85 };
// Degrees of latitude for a distance north of the boat.
const north = (metres: number) => boat.lat + metres / 111_195;

function squareNorthOf(metres: number, properties: DepthArea['properties']): DepthArea {
  const lat = north(metres);
  const ring = [[boat.lng - 0.001, lat], [boat.lng + 0.001, lat], [boat.lng + 0.001, lat + 0.002], [boat.lng - 0.001, lat + 0.002], [boat.lng - 0.001, lat]];
  return { properties, geometry: { type: 'Polygon', coordinates: [ring] } };
}

describe('the charted depth under the boat', () => {
  it('is that of the first area with a depth in the square', () => {
    const noDepth = squareNorthOf(0, { drval1: null });
    const here = squareNorthOf(0, { drval1: 2.5, drval2: 4 });
    expect(depthUnderBoat(boat, [noDepth, here], [])).toEqual({ d1: 2.5, d2: 4 });
  });

  it.each([
    ['an area 200 m away is shown', 200, { d1: 3, d2: null }],
    ['an area 300 m away is not', 300, null],
  ])('without an area in the square, %s', (_name, metres, depth) => {
    // A multi-polygon whose nearest vertex lies straight north of the boat at that distance.
    const lat = north(metres);
    const onAxis: DepthArea = { properties: { drval1: 3 }, geometry: { type: 'MultiPolygon', coordinates: [[[[boat.lng, lat], [boat.lng + 0.001, lat], [boat.lng, lat + 0.001], [boat.lng, lat]]]] } };
    expect(haversineMetres(boat, { lng: boat.lng, lat })).toBeCloseTo(metres, 0);
    expect(depthUnderBoat(boat, [], [squareNorthOf(1000, { drval1: 9 }), onAxis])).toEqual(depth);
  });

  it('keeps the area whose vertex is nearest, ignoring areas without a depth', () => {
    const near = squareNorthOf(50, { drval2: 1.8 });
    const nearer = squareNorthOf(20, {});
    const far = squareNorthOf(150, { drval1: 5, drval2: 8 });
    expect(depthUnderBoat(boat, [], [far, nearer, near])).toEqual({ d1: null, d2: 1.8 });
  });

  it.each([
    [{ d1: 2.5, d2: 4 }, '2.5–4 m'],
    [{ d1: -0.5, d2: null }, '-0.5 m'],
    [{ d1: null, d2: 3 }, '3 m'],
  ])('is written %o as %s', (depth, text) => {
    expect(depthText(depth)).toBe(text);
  });
});
