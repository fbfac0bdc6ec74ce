// The box the overlay queries ask for: centred on the map centre, half-width min(half the visible
// width, 0.4°) and half-height min(half the visible height, 0.4°), written "W,S,E,N" with three
// decimals; the centre as plain numbers.

export interface VisibleArea {
  west: number;
  south: number;
  east: number;
  north: number;
  centre: { lng: number; lat: number };
}

export interface QueryBox {
  bbox: string;
  clng: number;
  clat: number;
}

const kMaxHalfDegrees = 0.4;

export function queryBox(area: VisibleArea): QueryBox {
  const halfWidth = Math.min(Math.abs(area.east - area.west) / 2, kMaxHalfDegrees);
  const halfHeight = Math.min(Math.abs(area.north - area.south) / 2, kMaxHalfDegrees);
  const { lng, lat } = area.centre;
  const edges = [lng - halfWidth, lat - halfHeight, lng + halfWidth, lat + halfHeight];
  return { bbox: edges.map((value) => value.toFixed(3)).join(','), clng: lng, clat: lat };
}
