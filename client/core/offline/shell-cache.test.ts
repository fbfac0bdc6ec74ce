import { describe, expect, it } from 'vitest';
import { isOldShellCache, shellCacheName, shellRoute, type ShellRequest } from './shell-cache';
import { shouldRegisterShellWorker } from './shell-worker-registration';

const origin = 'https://app.example.test';
const kept = new Set(['/index.html', '/assets/index-abc.js', '/svg/flags/fr.svg']);
const get = (path: string, mode = 'cors', method = 'GET'): ShellRequest => ({ method, url: `${origin}${path}`, mode });

describe('the shell worker', () => {
  it.each([
    ['a navigation to a client route', get('/armateur/voyages?status=all', 'navigate'), 'page'],
    ['a navigation to the page shell', get('/index.html', 'navigate'), 'page'],
    ['a file of this build', get('/assets/index-abc.js'), 'kept'],
    ['a bundled image', get('/svg/flags/fr.svg', 'no-cors'), 'kept'],
    ['a file of another build', get('/assets/index-old.js'), 'network'],
    ['an API answer', get('/api/voyages?status=all'), 'network'],
    ['an API path that looks like a file', get('/api/storage/file/assets/index-abc.js'), 'network'],
    ['a navigation to an API address', get('/api/storage/file/k1', 'navigate'), 'network'],
    ['the health probe', get('/health'), 'network'],
    ['the live channel', get('/ws/messaging?token=x', 'websocket'), 'network'],
    ['the test harness', get('/harness/index.html', 'navigate'), 'network'],
    ['a write', get('/assets/index-abc.js', 'cors', 'POST'), 'network'],
    ['another origin', { method: 'GET', url: 'https://other.example.test/index.html', mode: 'navigate' }, 'network'],
  ])('%s: %s', (_name, request, route) => {
    expect(shellRoute(request, origin, kept)).toBe(route);
  });

  it('keeps one cache per build and deletes the other builds\' only', () => {
    expect(shellCacheName('v2')).toBe('halovarde-shell-v2');
    expect(['halovarde-shell-v1', 'halovarde-shell-v2', 'other-cache'].filter((name) => isOldShellCache(name, 'v2'))).toEqual(['halovarde-shell-v1']);
  });

  it.each([
    ['a built client in a browser', { hasServiceWorkers: true, desktopHost: false, protocol: 'https:', built: true }, true],
    ['on loopback http', { hasServiceWorkers: true, desktopHost: false, protocol: 'http:', built: true }, true],
    ['in the desktop host', { hasServiceWorkers: true, desktopHost: true, protocol: 'halovarde:', built: true }, false],
    ['the development server', { hasServiceWorkers: true, desktopHost: false, protocol: 'http:', built: false }, false],
    ['a browser without service workers', { hasServiceWorkers: false, desktopHost: false, protocol: 'https:', built: true }, false],
  ])('registers %s: %s', (_name, place, expected) => {
    expect(shouldRegisterShellWorker(place)).toBe(expected);
  });
});
