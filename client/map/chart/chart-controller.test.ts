import type { LayerSpecification } from 'maplibre-gl';
import { describe, expect, it, vi } from 'vitest';
import { createChartController } from './chart-controller';
import type { ChartCountry } from './chart-country';
import { kChartLayerIds, type ChartMap } from './chart-layers';

/** A map keeping its layers in drawing order, with their visibility and paint. */
function fakeMap(initialLayers: string[] = []) {
  const order = [...initialLayers];
  const layers = new Map<string, { visibility: string; paint: Record<string, unknown> }>(initialLayers.map((id) => [id, { visibility: 'visible', paint: {} }]));
  const sources = new Map<string, string>();
  const map: ChartMap = {
    getLayer: (id) => layers.get(id),
    getSource: (id) => sources.get(id),
    addSource: (id, source) => sources.set(id, source.url),
    addLayer(layer: LayerSpecification, before?: string) {
      const at = before ? order.indexOf(before) : order.length;
      order.splice(at, 0, layer.id);
      layers.set(layer.id, { visibility: String((layer.layout as { visibility?: string } | undefined)?.visibility ?? 'visible'), paint: { ...(layer as { paint?: Record<string, unknown> }).paint } });
    },
    removeLayer(id) {
      layers.delete(id);
      order.splice(order.indexOf(id), 1);
    },
    removeSource: (id) => sources.delete(id),
    setLayoutProperty: (id, _name, value) => (layers.get(id)!.visibility = String(value)),
    setPaintProperty: (id, name, value) => (layers.get(id)!.paint[name] = value),
  };
  return { map, order, layers, sources };
}

function controller(map: ChartMap, view = { visible: true, satellite: false }) {
  const ensureChart = vi.fn(async (_country: ChartCountry) => undefined);
  const deps = { ensureChart, archiveUrl: async (c: ChartCountry) => `https://charts.test/${c}.pmtiles`, closed: () => false };
  return { chart: createChartController(map, view, deps), ensureChart, deps };
}

describe('the chart on a map', () => {
  it('puts the eleven layers in order directly below the route outline, over the background', async () => {
    const fake = fakeMap(['osm-tiles', 'route-casing', 'route-line']);
    await controller(fake.map).chart.show('FR');
    expect(fake.sources.get('ienc')).toBe('pmtiles://https://charts.test/FR.pmtiles');
    expect(fake.order).toEqual(['osm-tiles', ...kChartLayerIds, 'route-casing', 'route-line']);
    expect(kChartLayerIds).toHaveLength(11);
  });

  it('goes on top without a route', async () => {
    const fake = fakeMap(['osm-tiles']);
    await controller(fake.map).chart.show('FR');
    expect(fake.order).toEqual(['osm-tiles', ...kChartLayerIds]);
  });

  it('adds the layers hidden when the chart is off, and shows them without another load', async () => {
    const fake = fakeMap();
    const { chart, ensureChart } = controller(fake.map, { visible: false, satellite: false });
    await chart.show('FR');
    expect(kChartLayerIds.map((id) => fake.layers.get(id)!.visibility)).toEqual(kChartLayerIds.map(() => 'none'));
    chart.setVisible(true);
    expect(kChartLayerIds.map((id) => fake.layers.get(id)!.visibility)).toEqual(kChartLayerIds.map(() => 'visible'));
    await chart.show('FR');
    expect(ensureChart).toHaveBeenCalledOnce();
  });

  it('dims the depth areas and lock basins over the satellite background', async () => {
    const fake = fakeMap();
    const { chart } = controller(fake.map, { visible: true, satellite: true });
    await chart.show('FR');
    const opacities = () => [fake.layers.get('ienc-depare')!.paint['fill-opacity'], fake.layers.get('ienc-lokbsn')!.paint['fill-opacity']];
    expect(opacities()).toEqual([0.18, 0.12]);
    chart.setSatellite(false);
    expect(opacities()).toEqual([0.6, 0.35]);
  });

  it('sets the chart up again for another country, and not at all once the map is closed', async () => {
    const fake = fakeMap(['route-casing']);
    const { chart, deps } = controller(fake.map);
    await chart.show('FR');
    await chart.show('BE');
    expect(fake.sources.get('ienc')).toBe('pmtiles://https://charts.test/BE.pmtiles');
    expect(fake.order).toEqual([...kChartLayerIds, 'route-casing']);

    const closedMap = fakeMap();
    const closing = createChartControllerClosed(closedMap.map, deps.archiveUrl);
    await closing.show('NL');
    expect(closedMap.order).toEqual([]);
  });
});

function createChartControllerClosed(map: ChartMap, archiveUrl: (c: ChartCountry) => Promise<string>) {
  let closed = false;
  return createChartController(map, { visible: true, satellite: false }, {
    ensureChart: async () => {
      closed = true;
    },
    archiveUrl,
    closed: () => closed,
  });
}
