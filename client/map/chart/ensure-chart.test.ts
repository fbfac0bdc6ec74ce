import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import type { ChartCountry } from './chart-country';
import { kChartDbName, kChartStoreName, openChartStore, rememberedOpening, type ChartStore } from './chart-store';
import { createEnsureChart, type EnsureChartDeps } from './ensure-chart';

const kHost = 'https://charts.test/ienc';
const bytes = (...values: number[]) => Uint8Array.from(values);

interface World {
  deps: EnsureChartDeps;
  registered: [string, number[]][];
  fetched: string[];
  opened: () => number;
}

/** A page: the chart host answering `answers` by URL (a number is a status, absent is a network error). */
function world(options: { answers?: Record<string, Uint8Array | number>; online?: boolean; factory?: IDBFactory; desktop?: boolean; register?: EnsureChartDeps['register'] } = {}): World {
  const registered: [string, number[]][] = [];
  const fetched: string[] = [];
  const factory = options.factory ?? new IDBFactory();
  let openings = 0;
  const fetchFake = vi.fn(async (input: RequestInfo | URL) => {
    const url = String(input);
    fetched.push(url);
    const answer = options.answers?.[url];
    if (answer === undefined) throw new TypeError('Failed to fetch');
    if (typeof answer === 'number') return new Response('', { status: answer });
    return new Response(answer as Uint8Array<ArrayBuffer>, { status: 200 });
  });
  const deps: EnsureChartDeps = {
    store: rememberedOpening(() => {
      openings++;
      return openChartStore(factory);
    }),
    archiveUrl: async (country: ChartCountry) => `${kHost}/${country}.pmtiles`,
    register: options.register ?? ((url, b) => registered.push([url, Array.from(b)])),
    online: () => options.online ?? true,
    fetch: fetchFake as unknown as typeof fetch,
    bundleUrl: (country) => (options.desktop ? `/ienc/${country}.pmtiles` : null),
    now: () => new Date('2026-05-04T10:00:00.000Z'),
  };
  return { deps, registered, fetched, opened: () => openings };
}

async function cachedRecord(factory: IDBFactory, country: string) {
  const store = await openChartStore(factory);
  return store.read(country);
}

async function storeHolding(factory: IDBFactory, country: string, value: Uint8Array): Promise<ChartStore> {
  const store = await openChartStore(factory);
  await store.write(country, value, '2026-01-01T00:00:00.000Z');
  return store;
}

const kFr = `${kHost}/FR.pmtiles`;

describe('ensureChart', () => {
  it('registers the cached copy, then the fresh download, which replaces the cached record', async () => {
    const factory = new IDBFactory();
    await storeHolding(factory, 'FR', bytes(1));
    const w = world({ factory, answers: { [kFr]: bytes(2) } });
    await createEnsureChart(w.deps)('FR');
    expect(w.registered).toEqual([[kFr, [1]], [kFr, [2]]]);
    expect(Array.from((await cachedRecord(factory, 'FR'))!)).toEqual([2]);
    const record = await new Promise<{ saved_at: string }>((resolve) => {
      factory.open(kChartDbName, 1).onsuccess = function () {
        this.result.transaction(kChartStoreName).objectStore(kChartStoreName).get('FR').onsuccess = function () {
          resolve(this.result);
        };
      };
    });
    expect(record.saved_at).toBe('2026-05-04T10:00:00.000Z');
  });

  it('offline, registers the cached copy without asking the network', async () => {
    const factory = new IDBFactory();
    await storeHolding(factory, 'FR', bytes(7));
    const w = world({ factory, online: false, answers: { [kFr]: bytes(2) } });
    await createEnsureChart(w.deps)('FR');
    expect(w.registered).toEqual([[kFr, [7]]]);
    expect(w.fetched).toEqual([]);
  });

  it('runs one load per country at a time, and a new one after it ended', async () => {
    const w = world({ answers: { [kFr]: bytes(3), [`${kHost}/BE.pmtiles`]: bytes(4) } });
    const ensure = createEnsureChart(w.deps);
    const first = ensure('FR');
    expect(ensure('FR')).toBe(first);
    await Promise.all([first, ensure('BE')]);
    expect(w.fetched.sort()).toEqual([`${kHost}/BE.pmtiles`, kFr]);
    await ensure('FR');
    expect(w.fetched.filter((u) => u === kFr)).toHaveLength(2);
  });

  it('registers the download even when the cache cannot be opened, and remembers the failed opening', async () => {
    const unopenable = { open: () => { throw new Error('denied'); } } as unknown as IDBFactory;
    const w = world({ factory: unopenable, answers: { [kFr]: bytes(5) } });
    const ensure = createEnsureChart(w.deps);
    await expect(ensure('FR')).resolves.toBeUndefined();
    expect(w.registered).toEqual([[kFr, [5]]]);
    await ensure('FR');
    expect(w.opened()).toBe(1);
    expect(w.registered).toHaveLength(2);
  });

  it.each([
    ['a refusal of the chart host', 404],
    ['a network failure', undefined],
  ])('resolves after %s, keeping the cached copy', async (_name, answer) => {
    const factory = new IDBFactory();
    await storeHolding(factory, 'FR', bytes(1));
    const w = world({ factory, answers: answer === undefined ? {} : { [kFr]: answer } });
    await createEnsureChart(w.deps)('FR');
    expect(w.registered).toEqual([[kFr, [1]]]);
    expect(Array.from((await cachedRecord(factory, 'FR'))!)).toEqual([1]);
  });

  it('skips bytes that are no archive and tries the next source', async () => {
    const w = world({ desktop: true, answers: { [kFr]: bytes(0), '/ienc/FR.pmtiles': bytes(9) } });
    const register = vi.fn((url: string, b: Uint8Array) => {
      if (b[0] === 0) throw new Error('not a chart archive');
      w.registered.push([url, Array.from(b)]);
    });
    w.deps.register = register;
    await createEnsureChart(w.deps)('FR');
    expect(w.registered).toEqual([[kFr, [9]]]);
  });

  it.each([
    ['no cache and no chart host: the bundle copy, under the chart host URL', {}, false, [[kFr, [9]]]],
    ['offline with no cache: the bundle copy', {}, true, [[kFr, [9]]]],
    ['the chart host answered: no bundle read', { [kFr]: bytes(2) }, false, [[kFr, [2]]]],
  ])('inside the desktop host, %s', async (_name, answers, offline, registered) => {
    const w = world({ desktop: true, online: !offline, answers: { ...answers, '/ienc/FR.pmtiles': bytes(9) } });
    await createEnsureChart(w.deps)('FR');
    expect(w.registered).toEqual(registered);
  });
});
