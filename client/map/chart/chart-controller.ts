// The chart of one map: set up after the map has loaded, once the country's archive is loaded
// (`ensureChart`); set up again when the country changes; shown, hidden and dimmed on request.
import type { ChartCountry } from './chart-country';
import { addChart, applySatelliteDimming, removeChart, setChartVisible, type ChartMap } from './chart-layers';
import { chartSourceUrl } from './chart-protocol';

export interface ChartControllerDeps {
  ensureChart: (country: ChartCountry) => Promise<void>;
  archiveUrl: (country: ChartCountry) => Promise<string>;
  /** True once the map has been closed. */
  closed: () => boolean;
}

export interface ChartView {
  visible: boolean;
  satellite: boolean;
}

export interface ChartController {
  /** Shows the country's chart (nothing to do when it is the one shown); resolves once set up. */
  show(country: ChartCountry): Promise<void>;
  setVisible(visible: boolean): void;
  setSatellite(satellite: boolean): void;
  country(): ChartCountry | null;
}

export function createChartController(map: ChartMap, view: ChartView, deps: ChartControllerDeps): ChartController {
  let current: ChartCountry | null = null;
  const state = { ...view };
  return {
    async show(country) {
      if (country === current) return;
      current = country;
      removeChart(map);
      await deps.ensureChart(country);
      const url = await deps.archiveUrl(country);
      if (deps.closed() || current !== country) return;
      addChart(map, chartSourceUrl(url), state);
    },
    setVisible(visible) {
      state.visible = visible;
      setChartVisible(map, visible);
    },
    setSatellite(satellite) {
      state.satellite = satellite;
      applySatelliteDimming(map, satellite);
    },
    country: () => current,
  };
}
