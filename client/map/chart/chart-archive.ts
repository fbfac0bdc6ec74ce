// Readers of a chart archive (a single-file tile archive, PMTiles version 3, of vector tiles). A
// reader over memory answers every read with a view into the archive's bytes, never a copy of
// them; a reader over HTTP (the `pmtiles` library's own) asks the chart host for byte ranges.
import { Compression, FetchSource, PMTiles, bytesToHeader, findTile, readVarint, zxyToTileId, type Entry, type Header } from 'pmtiles';

export type { Header } from 'pmtiles';

export interface ChartArchive {
  header(): Promise<Header>;
  /** The tile's bytes, decompressed; null when the archive has no such tile. */
  tile(z: number, x: number, y: number, signal?: AbortSignal): Promise<Uint8Array | null>;
}

/** Decompresses bytes of an archive (directories, tiles) by the archive's compression code. */
export type Decompress = (bytes: Uint8Array, compression: Compression) => Promise<Uint8Array>;

const kHeaderBytes = 127;
const kMaxDirectoryDepth = 4;

export const decompressInPage: Decompress = async (bytes, compression) => {
  if (compression === Compression.None || compression === Compression.Unknown) return bytes;
  if (compression !== Compression.Gzip) throw new Error(`unsupported compression ${compression}`);
  const stream = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
};

/** The entries of a serialised directory: counts, then ids (deltas), run lengths, lengths, offsets. */
export function readDirectory(bytes: Uint8Array): Entry[] {
  const at = { buf: bytes, pos: 0 };
  const count = readVarint(at);
  const entries: Entry[] = [];
  let tileId = 0;
  for (let i = 0; i < count; i++) {
    tileId += readVarint(at);
    entries.push({ tileId, offset: 0, length: 0, runLength: 1 });
  }
  for (const entry of entries) entry.runLength = readVarint(at);
  for (const entry of entries) entry.length = readVarint(at);
  entries.forEach((entry, i) => {
    const value = readVarint(at);
    // 0 after the first entry: directly after the previous tile.
    entry.offset = value === 0 && i > 0 ? entries[i - 1].offset + entries[i - 1].length : value - 1;
  });
  return entries;
}

/** Parses the fixed header; throws on a file that is not a version 3 archive. */
export function readHeader(bytes: Uint8Array): Header {
  if (bytes.length < kHeaderBytes || new TextDecoder().decode(bytes.subarray(0, 7)) !== 'PMTiles') throw new Error('not a chart archive');
  if (bytes[7] !== 3) throw new Error(`chart archive version ${bytes[7]}`);
  // The library parses from an ArrayBuffer of its own: a copy of the 127 header bytes only.
  return bytesToHeader(bytes.slice(0, kHeaderBytes).buffer);
}

export function memoryArchive(bytes: Uint8Array, decompress: Decompress = decompressInPage): ChartArchive {
  const view = (offset: number, length: number) => {
    if (offset + length > bytes.length) throw new Error('read past the end of the chart archive');
    return bytes.subarray(offset, offset + length);
  };
  const header = readHeader(bytes);
  const directories = new Map<number, Promise<Entry[]>>();
  const directory = (offset: number, length: number) => {
    let entries = directories.get(offset);
    if (!entries) {
      entries = decompress(view(offset, length), header.internalCompression).then(readDirectory);
      directories.set(offset, entries);
    }
    return entries;
  };
  return {
    header: async () => header,
    async tile(z, x, y) {
      if (z < header.minZoom || z > header.maxZoom) return null;
      const id = zxyToTileId(z, x, y);
      let offset = header.rootDirectoryOffset;
      let length = header.rootDirectoryLength;
      for (let depth = 0; depth < kMaxDirectoryDepth; depth++) {
        const entry = findTile(await directory(offset, length), id);
        if (!entry) return null;
        if (entry.runLength > 0) return decompress(view(header.tileDataOffset + entry.offset, entry.length), header.tileCompression);
        offset = header.leafDirectoryOffset + entry.offset;
        length = entry.length;
      }
      throw new Error('chart archive directories nested too deep');
    },
  };
}

/** The archive at `url` read with ranged HTTP requests, as the chart host answers them. */
export function rangedArchive(url: string): ChartArchive {
  const archive = new PMTiles(new FetchSource(url));
  return {
    header: () => archive.getHeader(),
    async tile(z, x, y, signal) {
      const answer = await archive.getZxy(z, x, y, signal);
      return answer ? new Uint8Array(answer.data) : null;
    },
  };
}
