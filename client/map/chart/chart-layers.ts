// The chart on a map: the vector source "ienc" over the archive and its eleven layers (source
// layer "merged", filtered on the object class `_l`), each inserted directly below the route's
// outline "route-casing" when the map has it, so route, trace and boats draw over the chart.
import type { FilterSpecification, LayerSpecification } from 'maplibre-gl';

export const kChartSourceId = 'ienc';
export const kRouteCasingId = 'route-casing';
const kSourceLayer = 'merged';

/** The part of the map the chart uses (the renderer's map, or a fake in tests). */
export interface ChartMap {
  getLayer(id: string): unknown;
  getSource(id: string): unknown;
  addSource(id: string, source: { type: 'vector'; url: string }): unknown;
  addLayer(layer: LayerSpecification, beforeId?: string): unknown;
  removeLayer(id: string): unknown;
  removeSource(id: string): unknown;
  setLayoutProperty(layerId: string, name: string, value: unknown): unknown;
  setPaintProperty(layerId: string, name: string, value: unknown): unknown;
}

const classIs = (...classes: string[]): FilterSpecification =>
  classes.length === 1 ? ['==', ['get', '_l'], classes[0]] : ['in', ['get', '_l'], ['literal', classes]];

const byZoom = (from: number, to: number) => ['interpolate', ['linear'], ['zoom'], 8, from, 13, to];

type ChartLayer = { id: string; type: 'fill' | 'line' | 'circle'; filter: FilterSpecification; paint: Record<string, unknown> };

const circle = (paint: Record<string, unknown>) => ({ ...paint, 'circle-pitch-scale': 'viewport', 'circle-stroke-color': '#ffffff' });

const kLayers: ChartLayer[] = [
  {
    id: 'ienc-depare',
    type: 'fill',
    filter: classIs('DEPARE'),
    paint: {
      'fill-color': ['interpolate', ['linear'], ['coalesce', ['get', 'drval1'], 0], 0, '#dff0fb', 1, '#c2e2f6', 2, '#96ccec', 3.5, '#66b2e2', 5, '#3f9bd6', 8, '#2f8ac9'],
      'fill-opacity': 0.6,
    },
  },
  { id: 'ienc-fairwy', type: 'line', filter: classIs('FAIRWY'), paint: { 'line-color': '#0a4fa0', 'line-width': 1.4, 'line-dasharray': [2, 2], 'line-opacity': 0.75 } },
  { id: 'ienc-depcnt', type: 'line', filter: classIs('DEPCNT'), paint: { 'line-color': '#4a90b8', 'line-width': 0.7, 'line-opacity': 0.7 } },
  { id: 'ienc-bank', type: 'line', filter: classIs('COALNE', 'SLCONS'), paint: { 'line-color': '#2c2c2c', 'line-width': 1.1 } },
  { id: 'ienc-lokbsn', type: 'fill', filter: classIs('lokbsn'), paint: { 'fill-color': '#c2410c', 'fill-opacity': 0.35 } },
  { id: 'ienc-lokbsn-line', type: 'line', filter: classIs('lokbsn'), paint: { 'line-color': '#9a3412', 'line-width': 2 } },
  { id: 'ienc-morfac', type: 'line', filter: classIs('MORFAC'), paint: { 'line-color': '#7a4a1e', 'line-width': 2, 'line-opacity': 0.8 } },
  { id: 'ienc-pylons', type: 'circle', filter: classIs('PYLONS', 'PILPNT'), paint: circle({ 'circle-radius': 3, 'circle-color': '#4a4a4a', 'circle-stroke-width': 0.8 }) },
  { id: 'ienc-obstrn', type: 'circle', filter: classIs('OBSTRN'), paint: circle({ 'circle-radius': byZoom(3, 5.5), 'circle-color': '#d926c9', 'circle-stroke-width': 1.4 }) },
  { id: 'ienc-boy', type: 'circle', filter: classIs('BOYSPP'), paint: circle({ 'circle-radius': byZoom(5, 9), 'circle-color': '#facc15', 'circle-stroke-width': 2 }) },
  {
    id: 'ienc-boylat',
    type: 'circle',
    filter: classIs('BOYLAT', 'BCNLAT'),
    paint: circle({ 'circle-radius': byZoom(5.5, 10), 'circle-color': ['match', ['get', 'buoycol'], 'red', '#ef2b2b', 'green', '#22c55e', '#facc15'], 'circle-stroke-width': 2.2 }),
  },
];

export const kChartLayerIds: readonly string[] = kLayers.map((layer) => layer.id);

/** The layers whose objects open a popup when clicked, in the order they are tested. */
export const kChartClickLayers = ['ienc-obstrn', 'ienc-boy', 'ienc-pylons', 'ienc-morfac', 'ienc-lokbsn'] as const;

export function chartLayers(visible: boolean): LayerSpecification[] {
  return kLayers.map(
    (layer) =>
      ({
        id: layer.id,
        type: layer.type,
        source: kChartSourceId,
        'source-layer': kSourceLayer,
        filter: layer.filter,
        paint: layer.paint,
        layout: { visibility: visible ? 'visible' : 'none' },
      }) as LayerSpecification,
  );
}

const kDimmed = { 'ienc-depare': [0.18, 0.6], 'ienc-lokbsn': [0.12, 0.35] } as const;

/** The chart's fills dimmed over the satellite background, at their usual opacity otherwise. */
export function applySatelliteDimming(map: ChartMap, satellite: boolean): void {
  for (const [id, [over, usual]] of Object.entries(kDimmed)) {
    if (map.getLayer(id)) map.setPaintProperty(id, 'fill-opacity', satellite ? over : usual);
  }
}

/** Adds the source and the layers (hidden when `visible` is false) unless the source is there. */
export function addChart(map: ChartMap, sourceUrl: string, options: { visible: boolean; satellite: boolean }): void {
  if (map.getSource(kChartSourceId)) return;
  map.addSource(kChartSourceId, { type: 'vector', url: sourceUrl });
  const before = map.getLayer(kRouteCasingId) ? kRouteCasingId : undefined;
  for (const layer of chartLayers(options.visible)) map.addLayer(layer, before);
  applySatelliteDimming(map, options.satellite);
}

export function removeChart(map: ChartMap): void {
  for (const id of [...kChartLayerIds].reverse()) if (map.getLayer(id)) map.removeLayer(id);
  if (map.getSource(kChartSourceId)) map.removeSource(kChartSourceId);
}

export function setChartVisible(map: ChartMap, visible: boolean): void {
  for (const id of kChartLayerIds) if (map.getLayer(id)) map.setLayoutProperty(id, 'visibility', visible ? 'visible' : 'none');
}
