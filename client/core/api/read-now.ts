// A read for a flow under way (a start or end being prepared): asked even when the browser says
// it is offline, so that it fails instead of pausing and the flow can fall back to the cache.
import type { DataTag, QueryFunction, QueryKey } from '@tanstack/react-query';
import { queryClient } from './query-cache';

export interface ReadNowOptions<T> {
  queryKey: DataTag<QueryKey, T, Error>;
  queryFn?: QueryFunction<T, never> | unknown;
}

/**
 * Reads through the cache entry of an endpoint's queryOptions. A value younger than `staleTime`
 * is answered as it stands; by default the service is always asked.
 */
export function readNow<T>(options: ReadNowOptions<T>, staleTime = 0): Promise<T> {
  return queryClient.fetchQuery({
    queryKey: options.queryKey,
    queryFn: options.queryFn as QueryFunction<T, QueryKey>,
    staleTime,
    networkMode: 'always',
  });
}
