// Loading a country's chart archive into the page (`ensureChart`): the cached copy is registered
// at once; online, the archive is downloaded afresh, registered and stored in the cache; inside
// the desktop host, when neither the cache nor the chart host gave it, the copy in the host's
// asset bundle is registered. One load per country at a time; every failure is skipped silently,
// so the promise always resolves. A download is registered even when the cache cannot store it.
import type { ChartCountry } from './chart-country';
import type { ChartStore } from './chart-store';

export interface EnsureChartDeps {
  /** The cache, opened once per page (a failed opening fails every time). */
  store: () => Promise<ChartStore>;
  /** The archive URL of a country on the chart host: the key of its reader. */
  archiveUrl: (country: ChartCountry) => Promise<string>;
  /** Registers a reader over the bytes under the archive URL (replacing one). */
  register: (archiveUrl: string, bytes: Uint8Array) => void;
  online: () => boolean;
  fetch: typeof fetch;
  /** The address of the country's copy in the desktop host's bundle; null outside the host. */
  bundleUrl: (country: ChartCountry) => string | null;
  now: () => Date;
}

export type EnsureChart = (country: ChartCountry) => Promise<void>;

async function download(doFetch: typeof fetch, url: string): Promise<Uint8Array | null> {
  try {
    const answer = await doFetch(url);
    if (!answer.ok) return null;
    return new Uint8Array(await answer.arrayBuffer());
  } catch {
    return null;
  }
}

export function createEnsureChart(deps: EnsureChartDeps): EnsureChart {
  const loading = new Map<ChartCountry, Promise<void>>();

  // A file that is no archive is not registered, and the next source is tried.
  function register(url: string, bytes: Uint8Array): boolean {
    try {
      deps.register(url, bytes);
      return true;
    } catch {
      return false;
    }
  }

  async function load(country: ChartCountry): Promise<void> {
    const url = await deps.archiveUrl(country);
    const store = await deps.store().catch(() => null);
    let registered = false;
    if (store) {
      const cached = await store.read(country).catch(() => null);
      registered = !!cached && register(url, cached);
    }
    if (deps.online()) {
      const bytes = await download(deps.fetch, url);
      if (bytes && register(url, bytes)) {
        registered = true;
        await store?.write(country, bytes, deps.now().toISOString()).catch(() => undefined);
      }
    }
    const bundled = registered ? null : deps.bundleUrl(country);
    if (bundled) {
      const bytes = await download(deps.fetch, bundled);
      if (bytes) register(url, bytes);
    }
  }

  return (country) => {
    let running = loading.get(country);
    if (!running) {
      running = load(country)
        .catch(() => undefined)
        .finally(() => loading.delete(country));
      loading.set(country, running);
    }
    return running;
  };
}
