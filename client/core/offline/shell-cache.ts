// What the browser's shell worker (/sw.js, built from shell-worker.ts) does with a request, as
// pure rules. The worker keeps the page shell and the current build's files in one cache per
// build, so a reload without network still opens the client; it never keeps an answer of the
// service (API, live channel, health) nor any other origin's.

/** The build's shell: its version (a hash of every file) and the files to keep, from the root. */
export interface ShellManifest {
  version: string;
  files: readonly string[];
}

export const kShellCachePrefix = 'halovarde-shell-';
export const kShellIndex = '/index.html';

export function shellCacheName(version: string): string {
  return `${kShellCachePrefix}${version}`;
}

/** A cache left by another build of the shell (deleted once this build's worker is active). */
export function isOldShellCache(name: string, version: string): boolean {
  return name.startsWith(kShellCachePrefix) && name !== shellCacheName(version);
}

const kServicePaths = ['/api/', '/ws/', '/harness/'];

/**
 * - "network": left to the network (not the page's origin, not a GET, the service's answers);
 * - "page": a navigation: the network first, so an online reload always gets the newest build,
 *   and the kept shell when the network does not answer;
 * - "kept": a file of this build: from the cache, else the network.
 */
export type ShellRoute = 'network' | 'page' | 'kept';

export interface ShellRequest {
  method: string;
  url: string;
  mode: string;
}

export function shellRoute(request: ShellRequest, origin: string, kept: ReadonlySet<string>): ShellRoute {
  if (request.method !== 'GET') return 'network';
  const url = new URL(request.url);
  if (url.origin !== origin) return 'network';
  if (url.pathname === '/health' || kServicePaths.some((prefix) => url.pathname.startsWith(prefix))) return 'network';
  if (request.mode === 'navigate') return 'page';
  return kept.has(url.pathname) ? 'kept' : 'network';
}
