// The page's chart machinery, made once: the "pmtiles" scheme with its registry of readers and
// `ensureChart` over the chart cache, the chart host and, inside the desktop host, the bundle.
import { resolveApiBase } from '../../core/api/api-base';
import { isDesktopHost } from '../../core/host/bridge';
import { memoryArchive, rangedArchive } from './chart-archive';
import type { ChartCountry } from './chart-country';
import { archiveUrlFor, bundledArchivePath, chartBaseUrl, configuredChartBase } from './chart-host';
import { createChartProtocol } from './chart-protocol';
import { openChartStore, rememberedOpening } from './chart-store';
import { createEnsureChart } from './ensure-chart';

export const chartProtocol = createChartProtocol({ ranged: rangedArchive });

let base: Promise<string> | null = null;

/** The archive URL of a country (the key of its reader), fixed once the service is chosen. */
export function chartArchiveUrl(country: ChartCountry): Promise<string> {
  base ??= resolveApiBase().then((service) => chartBaseUrl(configuredChartBase(), service, location.href));
  return base.then((b) => archiveUrlFor(b, country));
}

export const ensureChart = createEnsureChart({
  store: rememberedOpening(() => openChartStore()),
  archiveUrl: chartArchiveUrl,
  register: (url, bytes) => chartProtocol.register(url, memoryArchive(bytes)),
  online: () => navigator.onLine,
  fetch: (input, init) => fetch(input, init),
  bundleUrl: (country) => (isDesktopHost() ? bundledArchivePath(country) : null),
  now: () => new Date(),
});
