// Choice of the service origin among the build's candidates (see config.ts): the remembered
// base is probed first, then the others in list order; the first whose GET /health answers 2xx
// within 3 seconds is used for the life of the page and remembered across runs.
import { configuredCandidates } from '../config';
import { readItem, removeItem, writeItem } from '../storage';
import { abortAfter } from './timeout';

export const kApiBaseKey = 'halovarde_api_base';
export const kHealthProbeTimeoutMs = 3000;

export interface BaseResolverOptions {
  candidates: string[];
  fetch?: typeof fetch;
  probeTimeoutMs?: number;
}

export interface BaseResolver {
  /** Runs the selection once; later calls answer the memorised base. Never rejects. */
  resolve(): Promise<string>;
  /** Forgets the memorised and the remembered base. */
  reset(): void;
  /** The memorised base, else the first candidate, else "" (the page's own origin). */
  current(): string;
  candidates(): readonly string[];
}

/** Candidates in probing order: the remembered one first when it is still a candidate. */
export function probeOrder(candidates: readonly string[], remembered: string | null): string[] {
  if (remembered === null || !candidates.includes(remembered)) return [...candidates];
  return [remembered, ...candidates.filter((c) => c !== remembered)];
}

/** GET of a health URL without caching, aborted after `timeoutMs`; true for a 2xx answer. */
export async function probeHealth(url: string, timeoutMs: number, doFetch: typeof fetch = fetch): Promise<boolean> {
  const timer = abortAfter(timeoutMs);
  try {
    const response = await doFetch(url, { signal: timer.signal, cache: 'no-store' });
    return response.ok;
  } catch {
    return false;
  } finally {
    timer.clear();
  }
}

export function createBaseResolver(options: BaseResolverOptions): BaseResolver {
  const candidates = [...options.candidates];
  const timeoutMs = options.probeTimeoutMs ?? kHealthProbeTimeoutMs;
  const doFetch: typeof fetch = (input, init) => (options.fetch ?? fetch)(input, init);
  let chosen: string | null = null;
  let pending: Promise<string> | null = null;

  async function select(): Promise<string> {
    for (const candidate of probeOrder(candidates, readItem(kApiBaseKey))) {
      if (await probeHealth(`${candidate}/health`, timeoutMs, doFetch)) {
        writeItem(kApiBaseKey, candidate);
        return candidate;
      }
    }
    return candidates[0];
  }

  return {
    resolve() {
      if (chosen !== null) return Promise.resolve(chosen);
      if (candidates.length === 0) {
        chosen = '';
        return Promise.resolve(chosen);
      }
      pending ??= select().then((base) => {
        chosen = base;
        pending = null;
        return base;
      });
      return pending;
    },
    reset() {
      chosen = null;
      pending = null;
      removeItem(kApiBaseKey);
    },
    current() {
      return chosen ?? candidates[0] ?? '';
    },
    candidates() {
      return candidates;
    },
  };
}

let resolver: BaseResolver | null = null;

function appResolver(): BaseResolver {
  resolver ??= createBaseResolver({ candidates: configuredCandidates() });
  return resolver;
}

/** Replaces the page's resolver (tests and the browser-test harness). */
export function setBaseResolver(next: BaseResolver): void {
  resolver = next;
}

export function resolveApiBase(): Promise<string> {
  return appResolver().resolve();
}

export function resetApiBase(): void {
  appResolver().reset();
}

function joinPath(base: string, path: string): string {
  return base + (path.startsWith('/') ? path : `/${path}`);
}

/** The base known now (before selection: the first candidate, or "") followed by the path. */
export function apiUrl(path: string): string {
  return joinPath(appResolver().current(), path);
}

/** The same as apiUrl, after waiting for the base selection. */
export async function resolveApiUrl(path: string): Promise<string> {
  return joinPath(await resolveApiBase(), path);
}

/** The origin the service answers at: the chosen base's, or the page's own for "". */
export function serviceOrigin(base: string = appResolver().current()): string {
  const page = typeof location === 'undefined' ? 'http://localhost/' : location.href;
  return new URL(base || '/', page).origin;
}

/**
 * True when the URL points at the service's own origin, the only place the bearer token may go.
 * A path that names another host ("https://other.example/x", "//other.example/x") is refused.
 */
export function isServiceUrl(url: string, base: string = appResolver().current()): boolean {
  const page = typeof location === 'undefined' ? 'http://localhost/' : location.href;
  try {
    return new URL(url, new URL(base || '/', page)).origin === serviceOrigin(base);
  } catch {
    return false;
  }
}
