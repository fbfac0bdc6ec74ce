// Writes small chart archives for tests: PMTiles version 3, every tile in the root directory,
// gzip throughout, one vector-tile layer "merged" holding the given features in every tile of
// zooms 6 to 12 that their extent touches. The same input gives the same bytes.
import { gzipSync } from 'node:zlib';
import { zxyToTileId } from 'pmtiles';

export type FixtureValue = string | number;

export type FixtureGeometry =
  | { type: 'Point'; coordinates: [number, number] }
  | { type: 'LineString'; coordinates: [number, number][] }
  | { type: 'Polygon'; coordinates: [number, number][][] };

export interface FixtureFeature {
  geometry: FixtureGeometry;
  properties: Record<string, FixtureValue>;
}

export interface FixtureOptions {
  minZoom?: number;
  maxZoom?: number;
  /** Header bounds [W, S, E, N]; default the features' extent. */
  bounds?: [number, number, number, number];
}

const kExtent = 4096;

class Writer {
  private readonly bytes: number[] = [];
  varint(value: number): this {
    let v = value;
    while (v >= 0x80) {
      this.bytes.push((v % 0x80) | 0x80);
      v = Math.floor(v / 0x80);
    }
    this.bytes.push(v);
    return this;
  }
  key(field: number, wire: number): this {
    return this.varint(field * 8 + wire);
  }
  message(field: number, body: Uint8Array): this {
    this.key(field, 2).varint(body.length);
    for (const b of body) this.bytes.push(b);
    return this;
  }
  text(field: number, value: string): this {
    return this.message(field, new TextEncoder().encode(value));
  }
  packed(field: number, values: number[]): this {
    const body = new Writer();
    for (const v of values) body.varint(v);
    return this.message(field, body.done());
  }
  double(field: number, value: number): this {
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, value, true);
    this.key(field, 1);
    for (const b of new Uint8Array(view.buffer)) this.bytes.push(b);
    return this;
  }
  done(): Uint8Array {
    return Uint8Array.from(this.bytes);
  }
}

const zigzag = (n: number) => (n < 0 ? -2 * n - 1 : 2 * n);

function tileXY(lng: number, lat: number, z: number): [number, number] {
  const n = 2 ** z;
  const phi = (lat * Math.PI) / 180;
  return [((lng + 180) / 360) * n, ((1 - Math.log(Math.tan(phi) + 1 / Math.cos(phi)) / Math.PI) / 2) * n];
}

function geometryCommands(geometry: FixtureGeometry, z: number, x: number, y: number): number[] {
  const local = ([lng, lat]: [number, number]): [number, number] => {
    const [tx, ty] = tileXY(lng, lat, z);
    return [Math.round((tx - x) * kExtent), Math.round((ty - y) * kExtent)];
  };
  const out: number[] = [];
  let cursor: [number, number] = [0, 0];
  const move = (p: [number, number]) => {
    out.push(zigzag(p[0] - cursor[0]), zigzag(p[1] - cursor[1]));
    cursor = p;
  };
  const path = (points: [number, number][], close: boolean) => {
    out.push(1 | (1 << 3));
    move(points[0]);
    out.push(2 | ((points.length - 1) << 3));
    points.slice(1).forEach(move);
    if (close) out.push(7 | (1 << 3));
  };
  if (geometry.type === 'Point') {
    out.push(1 | (1 << 3));
    move(local(geometry.coordinates));
  } else if (geometry.type === 'LineString') {
    path(geometry.coordinates.map(local), false);
  } else {
    geometry.coordinates.forEach((ring, i) => {
      let points = ring.map(local);
      if (points.length > 1 && points[0][0] === points.at(-1)![0] && points[0][1] === points.at(-1)![1]) points = points.slice(0, -1);
      // Outer rings clockwise on screen (positive area with y down), holes the other way.
      let area = 0;
      points.forEach((p, k) => {
        const q = points[(k + 1) % points.length];
        area += p[0] * q[1] - q[0] * p[1];
      });
      if ((i === 0) !== area > 0) points = points.reverse();
      path(points, true);
    });
  }
  return out;
}

const kGeometryType = { Point: 1, LineString: 2, Polygon: 3 } as const;

function encodeTile(features: readonly FixtureFeature[], z: number, x: number, y: number): Uint8Array {
  const keys: string[] = [];
  const values: FixtureValue[] = [];
  const index = <T>(list: T[], item: T) => {
    const at = list.indexOf(item);
    return at >= 0 ? at : list.push(item) - 1;
  };
  const layer = new Writer().key(15, 0).varint(2).text(1, 'merged');
  for (const feature of features) {
    const tags: number[] = [];
    for (const [key, value] of Object.entries(feature.properties)) tags.push(index(keys, key), index(values, value));
    const body = new Writer().packed(2, tags).key(3, 0).varint(kGeometryType[feature.geometry.type]).packed(4, geometryCommands(feature.geometry, z, x, y));
    layer.message(2, body.done());
  }
  for (const key of keys) layer.text(3, key);
  for (const value of values) layer.message(4, (typeof value === 'string' ? new Writer().text(1, value) : new Writer().double(3, value)).done());
  layer.key(5, 0).varint(kExtent);
  return new Writer().message(3, layer.done()).done();
}

function allPoints(geometry: FixtureGeometry): [number, number][] {
  if (geometry.type === 'Point') return [geometry.coordinates];
  if (geometry.type === 'LineString') return geometry.coordinates;
  return geometry.coordinates.flat();
}

const gzip = (bytes: Uint8Array) => new Uint8Array(gzipSync(bytes));

export function writeChartArchive(features: readonly FixtureFeature[], options: FixtureOptions = {}): Uint8Array {
  const minZoom = options.minZoom ?? 6;
  const maxZoom = options.maxZoom ?? 12;
  const points = features.flatMap((f) => allPoints(f.geometry));
  const extent: [number, number, number, number] = [
    Math.min(...points.map((p) => p[0])),
    Math.min(...points.map((p) => p[1])),
    Math.max(...points.map((p) => p[0])),
    Math.max(...points.map((p) => p[1])),
  ];
  const bounds = options.bounds ?? extent;
  const tiles: { id: number; bytes: Uint8Array }[] = [];
  for (let z = minZoom; z <= maxZoom; z++) {
    const [x0, y0] = tileXY(extent[0], extent[3], z).map(Math.floor);
    const [x1, y1] = tileXY(extent[2], extent[1], z).map(Math.floor);
    for (let x = x0; x <= x1; x++) for (let y = y0; y <= y1; y++) tiles.push({ id: zxyToTileId(z, x, y), bytes: gzip(encodeTile(features, z, x, y)) });
  }
  tiles.sort((a, b) => a.id - b.id);

  const directory = new Writer().varint(tiles.length);
  let previous = 0;
  for (const tile of tiles) {
    directory.varint(tile.id - previous);
    previous = tile.id;
  }
  for (const _ of tiles) directory.varint(1);
  for (const tile of tiles) directory.varint(tile.bytes.length);
  tiles.forEach((_, i) => directory.varint(i === 0 ? 1 : 0));
  const root = gzip(directory.done());
  const fields = { _l: 'String', drval1: 'Number', drval2: 'Number', name: 'String', buoycol: 'String', src: 'String' };
  const centre = [(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2];
  const metadata = gzip(
    new TextEncoder().encode(
      JSON.stringify({ name: 'pmt', format: 'pbf', type: 'overlay', scheme: 'xyz', version: '2', minzoom: String(minZoom), maxzoom: String(maxZoom), center: `${centre[0]},${centre[1]},6`, bounds: bounds.join(','), vector_layers: [{ id: 'merged', fields }] }),
    ),
  );
  const tileData = tiles.reduce((sum, t) => sum + t.bytes.length, 0);
  const out = new Uint8Array(127 + root.length + metadata.length + tileData);
  const view = new DataView(out.buffer);
  out.set(new TextEncoder().encode('PMTiles'), 0);
  view.setUint8(7, 3);
  const u64 = (at: number, value: number) => view.setBigUint64(at, BigInt(value), true);
  const dataOffset = 127 + root.length + metadata.length;
  [127, root.length, 127 + root.length, metadata.length, dataOffset, 0, dataOffset, tileData, tiles.length, tiles.length, tiles.length].forEach((v, i) => u64(8 + i * 8, v));
  out.set([1, 2, 2, 1, minZoom, maxZoom], 96);
  const e7 = (deg: number) => Math.round(deg * 1e7);
  bounds.forEach((deg, i) => view.setInt32(102 + i * 4, e7(deg), true));
  view.setUint8(118, 6);
  view.setInt32(119, e7(centre[0]), true);
  view.setInt32(123, e7(centre[1]), true);
  out.set(root, 127);
  out.set(metadata, 127 + root.length);
  let at = dataOffset;
  for (const tile of tiles) {
    out.set(tile.bytes, at);
    at += tile.bytes.length;
  }
  return out;
}
