import { gunzipSync } from 'node:zlib';
import { Compression, PMTiles, TileType, zxyToTileId, type Source } from 'pmtiles';
import { describe, expect, it, vi } from 'vitest';
import { writeChartArchive, type FixtureFeature } from '../../test-support/chart-archive-writer';
import { memoryArchive, readHeader, type ChartArchive, type Decompress } from './chart-archive';
import { chartSourceUrl, createChartProtocol } from './chart-protocol';

const gunzip: Decompress = async (bytes, compression) => (compression === Compression.Gzip ? new Uint8Array(gunzipSync(bytes)) : bytes);

const kFeatures: FixtureFeature[] = [
  { geometry: { type: 'Polygon', coordinates: [[[2.34, 48.85], [2.36, 48.85], [2.36, 48.86], [2.34, 48.86], [2.34, 48.85]]] }, properties: { _l: 'DEPARE', drval1: 2.5, drval2: 4 } },
  { geometry: { type: 'Point', coordinates: [2.35, 48.855] }, properties: { _l: 'BOYLAT', buoycol: 'red', name: 'R3' } },
];
const kArchive = writeChartArchive(kFeatures);
const kParis = { z: 12, x: 2074, y: 1409 };

// The library's own reader over the same bytes, to compare with.
function libraryReader(bytes: Uint8Array): PMTiles {
  const source: Source = { getKey: () => 'fixture', getBytes: async (offset, length) => ({ data: bytes.slice(offset, offset + length).buffer }) };
  return new PMTiles(source, undefined, async (buf, compression) => (compression === Compression.Gzip ? new Uint8Array(gunzipSync(new Uint8Array(buf))).buffer : buf));
}

describe('a chart archive in memory', () => {
  it('reads the header as written', () => {
    const header = readHeader(kArchive);
    expect(header).toMatchObject({ specVersion: 3, rootDirectoryOffset: 127, minZoom: 6, maxZoom: 12, tileType: TileType.Mvt, tileCompression: Compression.Gzip, internalCompression: Compression.Gzip, clustered: true });
    expect([header.minLon, header.minLat, header.maxLon, header.maxLat]).toEqual([2.34, 48.85, 2.36, 48.86]);
    expect(header.numAddressedTiles).toBe(header.numTileEntries);
  });

  it('answers every tile as the library does, and nothing outside', async () => {
    const mine = memoryArchive(kArchive, gunzip);
    const theirs = libraryReader(kArchive);
    for (let z = 5; z <= 13; z++) {
      const scale = 2 ** (z - kParis.z);
      const x = Math.floor(kParis.x * scale);
      const y = Math.floor(kParis.y * scale);
      for (const [dx, dy] of [[0, 0], [1, 0], [0, 1]]) {
        const expected = await theirs.getZxy(z, x + dx, y + dy);
        const got = await mine.tile(z, x + dx, y + dy);
        expect(got === null ? null : Array.from(got)).toEqual(expected ? Array.from(new Uint8Array(expected.data)) : null);
      }
      expect(await mine.tile(z, x, y) !== null).toBe(z >= 6 && z <= 12);
    }
    expect(zxyToTileId(kParis.z, kParis.x, kParis.y)).toBe(19841346);
  });

  it('decompresses views of the archive, never copies of it', async () => {
    const seen: Uint8Array[] = [];
    const recording: Decompress = (bytes, compression) => {
      seen.push(bytes);
      return gunzip(bytes, compression);
    };
    await memoryArchive(kArchive, recording).tile(kParis.z, kParis.x, kParis.y);
    expect(seen.length).toBe(2);
    for (const bytes of seen) expect(bytes.buffer).toBe(kArchive.buffer);
  });

  it.each([
    ['wrong magic', () => { const b = kArchive.slice(); b[0] = 0x51; return b; }],
    ['version 2', () => { const b = kArchive.slice(); b[7] = 2; return b; }],
    ['a truncated file', () => kArchive.slice(0, 60)],
  ])('refuses %s', (_name, bytes) => {
    expect(() => memoryArchive(bytes(), gunzip)).toThrow();
  });
});

describe('the pmtiles scheme', () => {
  const url = 'https://charts.test/ienc/FR.pmtiles';

  it('describes an archive from its header and answers its tiles, an empty tile when absent', async () => {
    const protocol = createChartProtocol({ ranged: () => { throw new Error('no network here'); } });
    protocol.register(url, memoryArchive(kArchive, gunzip));
    const description = await protocol.load({ url: chartSourceUrl(url), type: 'json' });
    expect(description.data).toEqual({ tiles: [`pmtiles://${url}/{z}/{x}/{y}`], minzoom: 6, maxzoom: 12, bounds: [2.34, 48.85, 2.36, 48.86] });
    const tile = await protocol.load({ url: `pmtiles://${url}/12/2074/1409`, type: 'arrayBuffer' });
    expect((tile.data as Uint8Array).length).toBeGreaterThan(0);
    const absent = await protocol.load({ url: `pmtiles://${url}/12/0/0`, type: 'arrayBuffer' });
    expect(absent.data).toEqual(new Uint8Array());
  });

  it('reads an archive without a reader by ranged requests, once made per URL, until one is registered', async () => {
    const tile = vi.fn(async () => new Uint8Array([1, 2, 3]));
    const remote: ChartArchive = { header: async () => readHeader(kArchive), tile };
    const ranged = vi.fn(() => remote);
    const protocol = createChartProtocol({ ranged });
    await protocol.load({ url: `pmtiles://${url}/12/2074/1409` });
    await protocol.load({ url: `pmtiles://${url}/12/2074/1410` });
    expect(ranged.mock.calls).toEqual([[url]]);
    expect(tile).toHaveBeenCalledTimes(2);
    protocol.register(url, memoryArchive(kArchive, gunzip));
    await protocol.load({ url: `pmtiles://${url}/12/2074/1409` });
    expect(tile).toHaveBeenCalledTimes(2);
  });

  it('uses an archive whose bounds are empty, and says so', async () => {
    const warn = vi.fn();
    const protocol = createChartProtocol({ ranged: () => { throw new Error('no network here'); }, warn });
    protocol.register(url, memoryArchive(writeChartArchive(kFeatures, { bounds: [3, 49, 3, 49] }), gunzip));
    const description = await protocol.load({ url: chartSourceUrl(url), type: 'json' });
    expect((description.data as { bounds: number[] }).bounds).toEqual([3, 49, 3, 49]);
    expect(warn).toHaveBeenCalledOnce();
  });
});
