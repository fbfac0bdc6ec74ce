// Where a country's chart archive is: the chart host IENC_BASE_URL (a build setting, one trailing
// "/" removed) followed by "/<CC>.pmtiles"; a build without it uses the service's own chart host
// at "<service>/ienc". Inside the desktop host the bundle carries every archive at
// "/ienc/<CC>.pmtiles" of the page's own origin.
import type { ChartCountry } from './chart-country';

declare const __HALOVARDE_IENC_BASE_URL__: string | null;

const chartBaseSetting: string | null = typeof __HALOVARDE_IENC_BASE_URL__ === 'undefined' ? null : __HALOVARDE_IENC_BASE_URL__;

/** The chart host's base URL from the build setting, else from the service's base ("" = the page's origin). */
export function chartBaseUrl(setting: string | null, serviceBase: string, page: string): string {
  const configured = setting?.trim() ?? '';
  const base = configured !== '' ? configured : `${serviceBase}/ienc`;
  const absolute = new URL(base, page).href;
  return absolute.endsWith('/') ? absolute.slice(0, -1) : absolute;
}

export function archiveUrlFor(base: string, country: ChartCountry): string {
  return `${base}/${country}.pmtiles`;
}

export function bundledArchivePath(country: ChartCountry): string {
  return `/ienc/${country}.pmtiles`;
}

export function configuredChartBase(): string | null {
  return chartBaseSetting;
}
