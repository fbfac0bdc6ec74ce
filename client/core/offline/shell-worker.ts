// The browser's shell worker, built into /sw.js with the build's manifest (vite.config.ts). It
// keeps the page shell and this build's files in the cache of this build; a newer build's worker
// takes over at once and deletes the older caches. Never registered in the desktop host, whose
// bundle is in the executable. Rules in shell-cache.ts.
import { isOldShellCache, kShellIndex, shellCacheName, shellRoute, type ShellManifest } from './shell-cache';

interface ExtendableEventLike {
  waitUntil(promise: Promise<unknown>): void;
}

interface FetchEventLike extends ExtendableEventLike {
  request: Request;
  respondWith(response: Promise<Response>): void;
}

interface WorkerScope {
  location: Location;
  caches: CacheStorage;
  clients: { claim(): Promise<void> };
  skipWaiting(): Promise<void>;
  addEventListener(type: 'install' | 'activate', listener: (event: ExtendableEventLike) => void): void;
  addEventListener(type: 'fetch', listener: (event: FetchEventLike) => void): void;
}

const scope = self as unknown as WorkerScope;
// Replaced by the build with this build's manifest.
const manifest = JSON.parse('__HALOVARDE_SHELL_MANIFEST__') as ShellManifest;
const cacheName = shellCacheName(manifest.version);
const kept = new Set(manifest.files);

scope.addEventListener('install', (event) => {
  event.waitUntil(
    scope.caches
      .open(cacheName)
      .then((cache) => cache.addAll(manifest.files.map((file) => new Request(file, { cache: 'reload' }))))
      .then(() => scope.skipWaiting()),
  );
});

scope.addEventListener('activate', (event) => {
  event.waitUntil(
    scope.caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => isOldShellCache(name, manifest.version)).map((name) => scope.caches.delete(name))))
      .then(() => scope.clients.claim()),
  );
});

async function fromCache(path: string): Promise<Response | undefined> {
  const cache = await scope.caches.open(cacheName);
  return cache.match(path);
}

async function page(request: Request): Promise<Response> {
  try {
    return await fetch(request);
  } catch (error) {
    const shell = await fromCache(kShellIndex);
    if (shell) return shell;
    throw error;
  }
}

async function keptFile(request: Request): Promise<Response> {
  return (await fromCache(new URL(request.url).pathname)) ?? fetch(request);
}

scope.addEventListener('fetch', (event) => {
  const { request } = event;
  const route = shellRoute(request, scope.location.origin, kept);
  if (route === 'page') event.respondWith(page(request));
  else if (route === 'kept') event.respondWith(keptFile(request));
});
