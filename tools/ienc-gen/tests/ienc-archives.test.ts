// The generated chart archives read back with the published readers: pmtiles for the header,
// metadata and tile lookup, @mapbox/vector-tile over pbf for the tiles. The generator runs on the
// reference dataset with the published-chart fixtures of tests/charts.
import { VectorTile, type VectorTileFeature } from '@mapbox/vector-tile';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PbfReader } from 'pbf';
import { Compression, PMTiles, type Source, TileType, tileIdToZxy, zxyToTileId } from 'pmtiles';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const kCountries = ['AT', 'BE', 'BG', 'CZ', 'DE', 'FR', 'HR', 'HU', 'LU', 'NL', 'RO', 'RS', 'SK'];
const kFieldTypes: Record<string, string> = {
  _l: 'string', drval1: 'number', drval2: 'number', name: 'string', buoycol: 'string', src: 'string',
};

const generator = process.env.HALOVARDE_IENC_GEN ?? 'build/tools/ienc-gen/halovarde-ienc-gen';
const dataset = process.env.HALOVARDE_REFERENCE_DATA ?? 'service/reference/data';
const charts = join(import.meta.dirname, 'charts');

class MemorySource implements Source {
  constructor(private readonly bytes: Uint8Array, private readonly key: string) {}
  getKey() { return this.key; }
  async getBytes(offset: number, length: number) {
    const slice = this.bytes.slice(offset, offset + length);
    return { data: slice.buffer };
  }
}

function generate(out: string): string {
  return execFileSync(generator, ['--data', dataset, '--charts', charts, '--out', out], { encoding: 'utf8' });
}

// The names of a tile's layers, read straight from the protobuf (Tile.layers = 3, Layer.name = 1).
function layerNames(tile: Uint8Array): string[] {
  const names: string[] = [];
  new PbfReader(tile).readFields((tag, _, pbf) => {
    if (tag !== 3 || !pbf) return;
    const end = pbf.readVarint() + pbf.pos;
    pbf.readFields((t, __, p) => { if (t === 1 && p) names.push(p.readString()); }, null, end);
  }, null);
  return names;
}

interface Decoded { z: number; x: number; y: number; features: VectorTileFeature[] }

// Every tile of an archive, found through the reader's own lookup over its bounds.
async function allTiles(archive: PMTiles): Promise<Decoded[]> {
  const h = await archive.getHeader();
  const out: Decoded[] = [];
  for (let z = h.minZoom; z <= h.maxZoom; z++) {
    const n = 2 ** z;
    const tx = (lon: number) => Math.min(n - 1, Math.floor(((lon + 180) / 360) * n));
    const ty = (lat: number) => {
      const r = (lat * Math.PI) / 180;
      return Math.min(n - 1, Math.floor(((1 - Math.log(Math.tan(r) + 1 / Math.cos(r)) / Math.PI) / 2) * n));
    };
    for (let x = tx(h.minLon) - 1; x <= tx(h.maxLon) + 1; x++) {
      for (let y = ty(h.maxLat) - 1; y <= ty(h.minLat) + 1; y++) {
        const tile = await archive.getZxy(z, x, y);
        if (!tile) continue;
        const bytes = new Uint8Array(tile.data);
        expect(layerNames(bytes)).toEqual(['merged']);
        // The reader leaves out a layer without features (the empty tile of a country without data).
        const merged = new VectorTile(new PbfReader(bytes)).layers.merged;
        if (merged) {
          expect(merged.version).toBe(2);
          expect(merged.extent).toBe(4096);
        }
        const features = Array.from({ length: merged?.length ?? 0 }, (_, i) => merged!.feature(i));
        out.push({ z, x, y, features });
      }
    }
  }
  return out;
}

let first: string;
let second: string;
let report: string;
const archives = new Map<string, { bytes: Uint8Array; reader: PMTiles; tiles: Decoded[] }>();

beforeAll(async () => {
  first = mkdtempSync(join(tmpdir(), 'ienc-a-'));
  second = mkdtempSync(join(tmpdir(), 'ienc-b-'));
  report = generate(first);
  generate(second);
  for (const cc of kCountries) {
    const bytes = new Uint8Array(readFileSync(join(first, `${cc}.pmtiles`)));
    const reader = new PMTiles(new MemorySource(bytes, cc));
    archives.set(cc, { bytes, reader, tiles: await allTiles(reader) });
  }
});

afterAll(() => {
  rmSync(first, { recursive: true, force: true });
  rmSync(second, { recursive: true, force: true });
});

describe('chart archives', () => {
  it('writes the thirteen countries, byte for byte the same on a second run', () => {
    expect(readdirSync(first).sort()).toEqual(kCountries.map((cc) => `${cc}.pmtiles`));
    for (const cc of kCountries) {
      expect(Buffer.compare(readFileSync(join(first, `${cc}.pmtiles`)), readFileSync(join(second, `${cc}.pmtiles`))), cc).toBe(0);
    }
  });

  it.each(kCountries)('%s: header of the fixed layout, every tile in the root directory', async (cc) => {
    const { bytes, reader, tiles } = archives.get(cc)!;
    const h = await reader.getHeader();
    expect(new TextDecoder().decode(bytes.slice(0, 7))).toBe('PMTiles');
    expect(h.specVersion).toBe(3);
    expect(h.rootDirectoryOffset).toBe(127);
    expect(h.jsonMetadataOffset).toBe(127 + h.rootDirectoryLength);
    expect(h.leafDirectoryLength).toBe(0);
    expect(h.tileDataOffset).toBe(h.jsonMetadataOffset + h.jsonMetadataLength);
    expect(h.tileDataOffset + (h.tileDataLength ?? Number.NaN)).toBe(bytes.length);
    expect(h.numAddressedTiles).toBeGreaterThan(0);
    expect(h.numTileEntries).toBe(h.numAddressedTiles);
    expect(h.numTileContents).toBe(h.numAddressedTiles);
    expect(h.clustered).toBe(true);
    expect(h.internalCompression).toBe(Compression.Gzip);
    expect(h.tileCompression).toBe(Compression.Gzip);
    expect(h.tileType).toBe(TileType.Mvt);
    expect([h.minZoom, h.maxZoom, h.centerZoom]).toEqual([6, 12, 6]);
    expect(h.minLon).toBeLessThan(h.maxLon);
    expect(h.minLat).toBeLessThan(h.maxLat);
    expect(h.centerLon).toBeCloseTo((h.minLon + h.maxLon) / 2, 6);
    expect(h.centerLat).toBeCloseTo((h.minLat + h.maxLat) / 2, 6);
    // The lookup over the bounds finds every addressed tile.
    expect(tiles.length).toBe(h.numAddressedTiles);

    const meta = (await reader.getMetadata()) as Record<string, unknown>;
    expect(meta).toMatchObject({
      name: 'pmt', format: 'pbf', type: 'overlay', scheme: 'xyz', version: '2', minzoom: '6', maxzoom: '12',
      center: `${h.centerLon},${h.centerLat},6`,
      bounds: `${h.minLon},${h.minLat},${h.maxLon},${h.maxLat}`,
      vector_layers: [{ id: 'merged', fields: { _l: 'String', drval1: 'Number', drval2: 'Number', name: 'String', buoycol: 'String', src: 'String' } }],
    });
  });

  it.each(kCountries)('%s: every feature carries only the layer\'s fields, with their types', (cc) => {
    for (const { features } of archives.get(cc)!.tiles) {
      for (const f of features) {
        for (const [key, value] of Object.entries(f.properties)) expect(typeof value, `${cc} ${key}`).toBe(kFieldTypes[key]);
        if (f.properties.buoycol !== undefined) expect(['red', 'green', 'yellow', 'other']).toContain(f.properties.buoycol);
        expect(f.loadGeometry().length).toBeGreaterThan(0);
      }
    }
  });

  it('tile ids follow the Hilbert numbering, the Paris tile included', async () => {
    const vectors: Array<[number, number, number, number]> = [
      [0, 0, 0, 0], [1, 0, 0, 1], [1, 0, 1, 2], [1, 1, 1, 3], [1, 1, 0, 4], [2, 0, 0, 5], [2, 3, 0, 20],
      [12, 3423, 1763, 19078479], [6, 32, 22, 4843], [12, 2074, 1409, 19841346],
    ];
    for (const [z, x, y, id] of vectors) {
      expect(zxyToTileId(z, x, y)).toBe(id);
      expect(tileIdToZxy(id)).toEqual([z, x, y]);
    }
    // The archive stores the Paris tile under that id: the reader finds it there with the Pont Neuf.
    const paris = archives.get('FR')!.tiles.find((t) => t.z === 12 && t.x === 2074 && t.y === 1409);
    expect(paris).toBeDefined();
    expect(paris!.features.some((f) => f.properties._l === 'PYLONS' && f.properties.name === 'Pont Neuf')).toBe(true);
  });
});

describe('chart content', () => {
  const classes = (cc: string, z = 12) => {
    const found = new Map<string, VectorTileFeature[]>();
    for (const t of archives.get(cc)!.tiles.filter((t) => t.z === z)) {
      for (const f of t.features) found.set(String(f.properties._l), [...(found.get(String(f.properties._l)) ?? []), f]);
    }
    return found;
  };

  it('derives depth areas only with a recorded depth, and the chart objects of the network', () => {
    const fr = classes('FR');
    for (const cls of ['DEPARE', 'DEPCNT', 'FAIRWY', 'lokbsn', 'SLCONS', 'PYLONS', 'MORFAC']) expect(fr.has(cls), cls).toBe(true);
    for (const f of fr.get('DEPARE')!) expect(typeof f.properties.drval1).toBe('number');
    expect(fr.get('lokbsn')!.some((f) => f.properties.name === 'Écluse de Suresnes')).toBe(true);
    expect(fr.get('lokbsn')![0].type).toBe(3);
    expect(fr.get('PYLONS')![0].type).toBe(1);
    expect(classes('NL').get('lokbsn')!.length).toBeGreaterThan(0);
    expect(classes('BE').get('lokbsn')!.length).toBeGreaterThan(0);
  });

  it('takes a class from published chart data instead of deriving it', () => {
    const fr = classes('FR');
    expect(fr.get('MORFAC')!.map((f) => f.properties.name)).toEqual(['Quai publié']);
    expect(new Set(fr.get('BOYLAT')!.map((f) => f.properties.buoycol))).toEqual(new Set(['red', 'green', 'other']));
    expect(fr.get('BOYSPP')![0].properties).toMatchObject({ name: '<img src=x onerror=alert(1)>', src: 'osm' });
    expect(fr.get('PILPNT')![0].loadGeometry().length).toBe(2);
    // The published depth area keeps its negative shallow end and its hole (outer ring, then the hole).
    const depare = fr.get('DEPARE')!.find((f) => f.properties.drval1 === -0.5)!;
    expect(depare.properties.drval2).toBe(1.5);
    expect(depare.loadGeometry().length).toBe(2);
    // Classes not published stay derived.
    expect(fr.get('lokbsn')!.length).toBeGreaterThan(0);
    const nl = classes('NL');
    expect(nl.get('BCNLAT')![0].properties).toMatchObject({ name: 'WA 12', buoycol: 'green' });
  });

  it('gives a country without data an archive of its extent with one empty tile, and says so', () => {
    for (const cc of ['AT', 'BG', 'CZ', 'HR', 'HU', 'LU', 'RO', 'RS', 'SK']) {
      const { tiles } = archives.get(cc)!;
      expect(tiles.length, cc).toBe(1);
      expect(tiles[0].features, cc).toEqual([]);
      expect(report).toContain(`${cc}: 1 tiles`);
    }
    expect(report).toMatch(/AT: .*no chart data/);
    expect(report).not.toMatch(/FR: .*no chart data/);
  });
});
