import { QueryObserver } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearQueryCache,
  createAppQueryClient,
  kCacheMaxAgeMs,
  kCacheSaveDelayMs,
  kQueryCacheKey,
  kSessionKey,
  restoreDecision,
  restoreQueryCache,
  saveQueryCache,
  startQueryCachePersistence,
} from './query-cache';

const now = 1_750_000_000_000;
const signIn = (organizationId: string) =>
  localStorage.setItem(kSessionKey, JSON.stringify({ user: { id: 'u1', organizationId } }));
const stored = () => JSON.parse(localStorage.getItem(kQueryCacheKey) ?? 'null');

describe('restoreDecision', () => {
  it.each([
    ['same organisation, fresh', { t: now - 1000, org: 'o1', state: {} }, 'o1', 'restore'],
    ['same organisation, just under 7 days', { t: now - kCacheMaxAgeMs + 1, org: 'o1', state: {} }, 'o1', 'restore'],
    ['same organisation, 7 days old', { t: now - kCacheMaxAgeMs, org: 'o1', state: {} }, 'o1', 'ignore'],
    ['same organisation, no state', { t: now, org: 'o1' }, 'o1', 'ignore'],
    ['same organisation, time not a number', { t: String(now), org: 'o1', state: {} }, 'o1', 'ignore'],
    ['another organisation', { t: now, org: 'o2', state: {} }, 'o1', 'delete'],
    ['no session', { t: now, org: 'o1', state: {} }, null, 'delete'],
    ['nothing stored', null, 'o1', 'ignore'],
  ])('%s → %s', (_name, entry, org, expected) => {
    expect(restoreDecision(entry, org, now)).toBe(expected);
  });
});

describe('persistence', () => {
  afterEach(() => vi.useRealTimers());

  function filledClient() {
    const client = createAppQueryClient();
    client.setQueryData(['voyages', { status: 'active' }], { data: [{ id: 'v1' }] });
    client.setQueryData(['charters'], { data: ['secret'] });
    client.setQueryData(['charterer-boats'], { data: ['also left out'] });
    client.setQueryData(['boats', 'charter'], { data: ['kept: only the first key part counts'] });
    return client;
  }

  it('saves successful queries, except keys beginning with "charter", and restores them', () => {
    signIn('o1');
    saveQueryCache(filledClient(), now);
    const entry = stored();
    expect(entry).toMatchObject({ t: now, org: 'o1' });
    const keys = entry.state.queries.map((q: { queryKey: unknown }) => q.queryKey);
    expect(keys).toEqual([['voyages', { status: 'active' }], ['boats', 'charter']]);

    const next = createAppQueryClient();
    expect(restoreQueryCache(next, now + 1000)).toBe(true);
    expect(next.getQueryData(['voyages', { status: 'active' }])).toEqual({ data: [{ id: 'v1' }] });
    expect(next.getQueryData(['charters'])).toBeUndefined();
  });

  it.each([
    ['the default freshness', {}],
    ['a query fresh for ever', { staleTime: Infinity }],
  ])('shows a restored query at once and reads it again when a screen uses it (%s)', async (_name, freshness) => {
    signIn('o1');
    saveQueryCache(filledClient(), now);
    const next = createAppQueryClient();
    restoreQueryCache(next, now + 1000);
    // The service no longer has the record the stored list holds.
    const queryFn = vi.fn(async () => ({ data: [] }));
    const observer = new QueryObserver(next, { queryKey: ['voyages', { status: 'active' }], queryFn, ...freshness });
    const seen: unknown[] = [];
    const unsubscribe = observer.subscribe((result) => seen.push(result.data));
    expect(observer.getCurrentResult().data).toEqual({ data: [{ id: 'v1' }] });
    await vi.waitFor(() => expect(next.getQueryData(['voyages', { status: 'active' }])).toEqual({ data: [] }));
    expect(queryFn).toHaveBeenCalledTimes(1);
    expect(seen.at(-1)).toEqual({ data: [] });
    unsubscribe();
  });

  it('leaves out failed queries', async () => {
    signIn('o1');
    const client = createAppQueryClient();
    await client.prefetchQuery({ queryKey: ['broken'], queryFn: () => Promise.reject(new Error('x')), retry: false });
    saveQueryCache(client, now);
    expect(stored().state.queries).toEqual([]);
  });

  it('saves nothing without an organisation in the session', () => {
    saveQueryCache(filledClient(), now);
    expect(localStorage.getItem(kQueryCacheKey)).toBeNull();
  });

  it.each([
    ['another organisation signed in', () => signIn('o2'), 0, null],
    ['nobody signed in', () => undefined, 0, null],
    ['the same organisation, 8 days later', () => signIn('o1'), 8 * 24 * 3600 * 1000, 'kept'],
  ])('at start with %s', (_name, arrange, elapsed, left) => {
    signIn('o1');
    saveQueryCache(filledClient(), now);
    localStorage.removeItem(kSessionKey);
    arrange();
    const client = createAppQueryClient();
    expect(restoreQueryCache(client, now + elapsed)).toBe(false);
    expect(client.getQueryData(['voyages', { status: 'active' }])).toBeUndefined();
    expect(localStorage.getItem(kQueryCacheKey) === null ? null : 'kept').toBe(left);
  });

  it('saves 1.5 s after the latest change', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    signIn('o1');
    const client = createAppQueryClient();
    const stop = startQueryCachePersistence(client);
    client.setQueryData(['a'], 1);
    vi.advanceTimersByTime(kCacheSaveDelayMs - 100);
    client.setQueryData(['b'], 2);
    vi.advanceTimersByTime(kCacheSaveDelayMs - 1);
    expect(localStorage.getItem(kQueryCacheKey)).toBeNull();
    vi.advanceTimersByTime(1);
    expect(stored().state.queries).toHaveLength(2);
    stop();
  });

  it('clearing empties the cache and deletes the stored entry', () => {
    signIn('o1');
    const client = filledClient();
    saveQueryCache(client, now);
    clearQueryCache(client);
    expect(client.getQueryCache().getAll()).toHaveLength(0);
    expect(localStorage.getItem(kQueryCacheKey)).toBeNull();
  });

  it('tolerates a storage that refuses writes', () => {
    signIn('o1');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => saveQueryCache(filledClient(), now)).not.toThrow();
  });
});
