// Build settings and fixed identity of the client.
//
// API_URLS, ADMIN_API_URL and IENC_BASE_URL are read from the environment when the client is built. One build
// serves both the desktop host and a browser: when API_URLS was not set at build time, a page
// served over http(s) (the service serves the client at its own origin) talks to its own origin,
// and a page served by the desktop host (origin halovarde://app, no same-origin service) talks to
// the service origin the host gives it (a setting of the host), else kDesktopDefaultApiUrl. A
// value given at build time is used everywhere.

import { hostServiceOrigin } from './host/bridge';

declare const __HALOVARDE_API_URLS__: string | null;
declare const __HALOVARDE_ADMIN_API_URL__: string | null;
declare const __HALOVARDE_IENC_BASE_URL__: string | null;

export const CLIENT_VERSION = '2.2.90';

/** Where the desktop host's page finds the service when neither the build nor the host names one. */
export const kDesktopDefaultApiUrl = 'http://127.0.0.1:8080';

const apiUrlsSetting: string | null =
  typeof __HALOVARDE_API_URLS__ === 'undefined' ? null : __HALOVARDE_API_URLS__;

/** The administration back end's origin ("" when not set: the same base as the service). */
export const ADMIN_API_URL: string = stripTrailingSlash(
  (typeof __HALOVARDE_ADMIN_API_URL__ === 'undefined' ? null : __HALOVARDE_ADMIN_API_URL__)?.trim() ?? '',
);

/** IENC_BASE_URL as the build gave it (null when not set). */
export const IENC_BASE_URL_SETTING: string | null =
  typeof __HALOVARDE_IENC_BASE_URL__ === 'undefined' ? null : __HALOVARDE_IENC_BASE_URL__;

/**
 * The chart host's base URL: IENC_BASE_URL given at build time, one trailing "/" removed; a build
 * without it (development) reads the archives from the service's own chart host,
 * `<service base>/ienc` ("" being the page's own origin). An archive is at base + "/CC.pmtiles".
 */
export function chartBaseUrl(setting: string | null, serviceBase: string): string {
  const given = setting?.trim();
  return given ? stripTrailingSlash(given) : `${serviceBase}/ienc`;
}

function stripTrailingSlash(text: string): string {
  return text.endsWith('/') ? text.slice(0, -1) : text;
}

/** Splits a comma-separated origin list: entries trimmed, one trailing "/" removed, empties dropped. */
export function parseApiUrls(setting: string): string[] {
  return setting
    .split(',')
    .map((entry) => stripTrailingSlash(entry.trim()))
    .filter((entry) => entry.length > 0);
}

/**
 * The candidate base origins for this page. An empty list means the page's own origin.
 * `setting` is the build-time API_URLS (null when not set); `pageProtocol` the page's
 * location.protocol ("http:", "https:", "halovarde:" ...); `hostOrigin` the service origin the
 * desktop host gives (null outside it).
 */
export function candidateBases(setting: string | null, pageProtocol: string, hostOrigin: string | null = null): string[] {
  if (setting !== null) return parseApiUrls(setting);
  const servedOverHttp = pageProtocol === 'http:' || pageProtocol === 'https:';
  return servedOverHttp ? [] : [stripTrailingSlash(hostOrigin ?? kDesktopDefaultApiUrl)];
}

export function configuredCandidates(): string[] {
  const protocol = typeof location === 'undefined' ? 'http:' : location.protocol;
  return candidateBases(apiUrlsSetting, protocol, hostServiceOrigin());
}
