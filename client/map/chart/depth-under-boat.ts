// The charted depth under the boat, from the rendered depth areas: the first area with a depth in
// the 32 × 32 pixel square around the boat; else, over every rendered area with a depth, the one
// with the vertex nearest the boat (great-circle distance), accepted within 250 m. Hidden chart
// layers render nothing, so with the chart off there is no depth.

export interface DepthProperties {
  drval1?: unknown;
  drval2?: unknown;
}

export type Ring = readonly (readonly number[])[];

export type AreaGeometry =
  | { type: 'Polygon'; coordinates: readonly Ring[] }
  | { type: 'MultiPolygon'; coordinates: readonly (readonly Ring[])[] }
  | { type: string; coordinates?: unknown };

export interface DepthArea {
  properties: DepthProperties | null;
  geometry: AreaGeometry;
}

export interface Depth {
  d1: number | null;
  d2: number | null;
}

export const kDepthSquarePx = 32;
export const kNearestAreaMaxMetres = 250;
const kEarthRadiusMetres = 6_371_000;

const depthValue = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

function depthOf(area: DepthArea): Depth | null {
  const d1 = depthValue(area.properties?.drval1);
  const d2 = depthValue(area.properties?.drval2);
  return d1 === null && d2 === null ? null : { d1, d2 };
}

export function haversineMetres(a: { lng: number; lat: number }, b: { lng: number; lat: number }): number {
  const rad = Math.PI / 180;
  const dLat = (b.lat - a.lat) * rad;
  const dLng = (b.lng - a.lng) * rad;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(dLng / 2) ** 2;
  return 2 * kEarthRadiusMetres * Math.asin(Math.min(1, Math.sqrt(h)));
}

function rings(geometry: AreaGeometry): readonly Ring[] {
  if (geometry.type === 'Polygon') return geometry.coordinates as readonly Ring[];
  if (geometry.type === 'MultiPolygon') return (geometry.coordinates as readonly (readonly Ring[])[]).flat();
  return [];
}

function nearestVertexMetres(position: { lng: number; lat: number }, area: DepthArea): number {
  let nearest = Infinity;
  for (const ring of rings(area.geometry)) {
    for (const [lng, lat] of ring) nearest = Math.min(nearest, haversineMetres(position, { lng, lat }));
  }
  return nearest;
}

/**
 * The depth at `position`, from the areas rendered in the square around it (`inSquare`) and all
 * the rendered areas (`rendered`); null when there is none.
 */
export function depthUnderBoat(position: { lng: number; lat: number }, inSquare: readonly DepthArea[], rendered: readonly DepthArea[]): Depth | null {
  for (const area of inSquare) {
    const depth = depthOf(area);
    if (depth) return depth;
  }
  let best: { depth: Depth; metres: number } | null = null;
  for (const area of rendered) {
    const depth = depthOf(area);
    if (!depth) continue;
    const metres = nearestVertexMetres(position, area);
    if (!best || metres < best.metres) best = { depth, metres };
  }
  return best && best.metres <= kNearestAreaMaxMetres ? best.depth : null;
}

/** "d1–d2 m" when both are known, else the known one and " m". */
export function depthText(depth: Depth, format: (value: number) => string = String): string {
  if (depth.d1 !== null && depth.d2 !== null) return `${format(depth.d1)}–${format(depth.d2)} m`;
  return `${format((depth.d1 ?? depth.d2) as number)} m`;
}
