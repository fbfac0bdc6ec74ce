// A read for a flow under way (a start or end being prepared): asked even when the browser says
// it is offline, so that it fails instead of pausing and the flow can fall back to the cache.
import type { DataTag, QueryFunction, QueryKey, SkipToken } from '@tanstack/react-query';
import { ApiError } from './api-error';
import { queryClient } from './query-cache';

type ReadOptions<T, K extends QueryKey> = { queryKey: DataTag<K, T, Error>; queryFn?: QueryFunction<T, K, never> | SkipToken };

async function fetchNow<T, K extends QueryKey>(options: ReadOptions<T, K>, staleTime: number, retry?: false): Promise<T> {
  // A screen's read of the same entry paused for want of network would be joined, and wait with
  // it until the network returns: it is dropped first (the entry keeps its data).
  if (queryClient.getQueryState(options.queryKey)?.fetchStatus === 'paused') {
    await queryClient.cancelQueries({ queryKey: options.queryKey, exact: true });
  }
  return queryClient.fetchQuery({ queryKey: options.queryKey, queryFn: options.queryFn, staleTime, networkMode: 'always', ...(retry === false ? { retry } : {}) });
}

/**
 * Reads through the cache entry of an endpoint's queryOptions. A value younger than `staleTime`
 * is answered as it stands; by default the service is always asked.
 */
export function readNow<T, K extends QueryKey>(options: ReadOptions<T, K>, staleTime = 0): Promise<T> {
  return fetchNow(options, staleTime);
}

/**
 * As `readNow`, without a second attempt; when the service cannot be reached (no connection,
 * time-out), the value this device last read, when it has one, at once. A refusal of the service
 * is never replaced by the cache.
 */
export async function readNowOrCached<T, K extends QueryKey>(options: ReadOptions<T, K>, staleTime = 0): Promise<T> {
  try {
    return await fetchNow(options, staleTime, false);
  } catch (err) {
    const cached = queryClient.getQueryData(options.queryKey);
    if (err instanceof ApiError || cached === undefined) throw err;
    return cached as T;
  }
}
