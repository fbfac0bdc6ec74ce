// The "pmtiles" URL scheme of the map renderer. "pmtiles://<archive URL>" is answered with a tile
// description built from the archive's header (tiles at "<source URL>/{z}/{x}/{y}", its zooms and
// bounds); "pmtiles://<archive URL>/z/x/y" with the tile's decompressed bytes, or an empty tile
// when a vector archive lacks it. Archives are looked up by URL in the registry, where loaded
// charts put a reader over memory; a URL without one is read with ranged HTTP requests.
import { TileType } from 'pmtiles';
import type { ChartArchive } from './chart-archive';

export const kChartScheme = 'pmtiles';
const kPrefix = `${kChartScheme}://`;
const kTileUrl = /^pmtiles:\/\/(.+)\/(\d+)\/(\d+)\/(\d+)$/;

export interface TileDescription {
  tiles: string[];
  minzoom: number;
  maxzoom: number;
  bounds: [number, number, number, number];
}

export interface ProtocolRequest {
  url: string;
  type?: string;
}

export interface ChartProtocol {
  /** Registers (or replaces) the reader of an archive URL for the rest of the page. */
  register(archiveUrl: string, archive: ChartArchive): void;
  /** Whether a reader over memory is registered for the URL. */
  has(archiveUrl: string): boolean;
  /** The renderer's load function for the scheme. */
  load(request: ProtocolRequest, abort?: AbortController): Promise<{ data: TileDescription | Uint8Array | null }>;
}

export interface ChartProtocolOptions {
  /** A reader of the URL by ranged requests, made once per URL without a registered reader. */
  ranged: (archiveUrl: string) => ChartArchive;
  warn?: (message: string) => void;
}

export function chartSourceUrl(archiveUrl: string): string {
  return `${kPrefix}${archiveUrl}`;
}

export function createChartProtocol(options: ChartProtocolOptions): ChartProtocol {
  const registered = new Map<string, ChartArchive>();
  const ranged = new Map<string, ChartArchive>();
  const warn = options.warn ?? ((message: string) => console.warn(message));

  function archiveFor(url: string): ChartArchive {
    const memory = registered.get(url);
    if (memory) return memory;
    let remote = ranged.get(url);
    if (!remote) {
      remote = options.ranged(url);
      ranged.set(url, remote);
    }
    return remote;
  }

  async function describe(sourceUrl: string): Promise<TileDescription> {
    const header = await archiveFor(sourceUrl.slice(kPrefix.length)).header();
    if (!(header.minLon < header.maxLon && header.minLat < header.maxLat)) {
      warn(`Chart archive ${sourceUrl} has empty bounds ${header.minLon},${header.minLat},${header.maxLon},${header.maxLat}`);
    }
    return {
      tiles: [`${sourceUrl}/{z}/{x}/{y}`],
      minzoom: header.minZoom,
      maxzoom: header.maxZoom,
      bounds: [header.minLon, header.minLat, header.maxLon, header.maxLat],
    };
  }

  async function tile(url: string, signal?: AbortSignal): Promise<Uint8Array | null> {
    const match = kTileUrl.exec(url);
    if (!match) throw new Error(`not a chart tile address: ${url}`);
    const archive = archiveFor(match[1]);
    const bytes = await archive.tile(Number(match[2]), Number(match[3]), Number(match[4]), signal);
    if (bytes) return bytes;
    return (await archive.header()).tileType === TileType.Mvt ? new Uint8Array() : null;
  }

  return {
    register(archiveUrl, archive) {
      registered.set(archiveUrl, archive);
    },
    has: (archiveUrl) => registered.has(archiveUrl),
    async load(request, abort) {
      if (request.type === 'json') return { data: await describe(request.url) };
      return { data: await tile(request.url, abort?.signal) };
    },
  };
}
