// The map renderer (maplibre-gl), loaded on first use so no other page carries it, with its worker
// and the "pmtiles" scheme registered once.
import type * as MapLibre from 'maplibre-gl';
import { chartProtocol } from './chart/page-charts';
import { kChartScheme } from './chart/chart-protocol';

export type MapLibrary = typeof MapLibre;

let loading: Promise<MapLibrary> | null = null;

export function loadMapLibrary(): Promise<MapLibrary> {
  loading ??= Promise.all([import('maplibre-gl'), import('maplibre-gl/dist/maplibre-gl-worker.mjs?url'), import('maplibre-gl/dist/maplibre-gl.css')]).then(
    ([library, worker]) => {
      library.setWorkerUrl(worker.default);
      library.addProtocol(kChartScheme, (request, abort) => chartProtocol.load(request, abort) as Promise<{ data: never }>);
      return library;
    },
  );
  return loading;
}
