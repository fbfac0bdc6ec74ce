// The query cache: TanStack Query with the client's defaults, persisted in local storage under
// "halovarde_rq_cache_v1" per organisation for 7 days. What is restored at start is shown at once
// and read again as soon as a screen uses it, so a record removed meanwhile disappears.
import { dehydrate, hydrate, QueryClient, type DehydratedState, type Query } from '@tanstack/react-query';
import { readJson, removeItem, writeItem } from '../storage';

export const kQueryCacheKey = 'halovarde_rq_cache_v1';
export const kSessionKey = 'halovarde_session';
export const kCacheMaxAgeMs = 604_800_000;
export const kCacheSaveDelayMs = 1_500;

export function createAppQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        retry: 1,
        refetchOnWindowFocus: false,
        staleTime: 30_000,
        gcTime: 24 * 60 * 60 * 1000,
      },
      mutations: { networkMode: 'always' },
    },
  });
}

/** The organisation of the persisted session (`user.organizationId`), or null. */
export function sessionOrganizationId(): string | null {
  const session = readJson(kSessionKey) as { user?: { organizationId?: unknown } } | null;
  const org = session?.user?.organizationId;
  return typeof org === 'string' && org !== '' ? org : null;
}

interface StoredCache {
  t?: unknown;
  org?: unknown;
  state?: unknown;
}

/** What to do with the stored entry at start. */
export type RestoreDecision = 'restore' | 'delete' | 'ignore';

export function restoreDecision(stored: StoredCache | null, org: string | null, now: number): RestoreDecision {
  if (!stored) return 'ignore';
  if (org === null || stored.org !== org) return 'delete';
  const fresh = typeof stored.t === 'number' && now - stored.t < kCacheMaxAgeMs;
  return stored.state && fresh ? 'restore' : 'ignore';
}

/**
 * Fills the cache from the stored entry when it belongs to the session's organisation. The
 * restored queries are marked stale (whatever their `staleTime`): each is fetched again when a
 * screen first uses it, and shown from storage meanwhile (and offline).
 */
export function restoreQueryCache(client: QueryClient, now: number = Date.now()): boolean {
  const stored = readJson(kQueryCacheKey) as StoredCache | null;
  const decision = restoreDecision(stored, sessionOrganizationId(), now);
  if (decision === 'delete') removeItem(kQueryCacheKey);
  if (decision !== 'restore') return false;
  try {
    const state = stored!.state as DehydratedState;
    hydrate(client, state);
    for (const { queryHash } of state.queries ?? []) {
      client.getQueryCache().get(queryHash)?.invalidate();
    }
    return true;
  } catch {
    return false;
  }
}

export function isPersistedQuery(query: Query): boolean {
  const head = query.queryKey[0];
  return query.state.status === 'success' && !(typeof head === 'string' && head.startsWith('charter'));
}

/** Stores the cache now, for the session's organisation; does nothing without one. */
export function saveQueryCache(client: QueryClient, now: number = Date.now()): void {
  const org = sessionOrganizationId();
  if (org === null) return;
  try {
    const state = dehydrate(client, { shouldDehydrateQuery: isPersistedQuery });
    writeItem(kQueryCacheKey, JSON.stringify({ t: now, org, state }));
  } catch {
    // storage errors are tolerated: the cache simply is not persisted
  }
}

/** Saves 1.5 s after the latest change of the cache. Answers the function that stops it. */
export function startQueryCachePersistence(client: QueryClient): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const unsubscribe = client.getQueryCache().subscribe(() => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      saveQueryCache(client);
    }, kCacheSaveDelayMs);
  });
  return () => {
    unsubscribe();
    if (timer) clearTimeout(timer);
  };
}

/** Empties the cache and deletes the stored entry (sign-in, second factor, sign-out, session end). */
export function clearQueryCache(client: QueryClient): void {
  client.clear();
  removeItem(kQueryCacheKey);
}

/** Marks every query stale and refetches the ones in use (after the offline queue sent writes). */
export function markAllStale(client: QueryClient): Promise<void> {
  return client.invalidateQueries();
}

/** The page's query cache. */
export const queryClient = createAppQueryClient();
