// GET /api/boats as the voyage screens read it: every boat with its capacity table.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { kBoatsKey, type Boat } from '../../fleet';

export async function getVoyageBoats(): Promise<Boat[]> {
  return (await apiFetch<{ data: Boat[] }>('/api/boats', { query: { pageSize: 500 } })).data ?? [];
}

/** Under the fleet's own prefix, so that every boat write refreshes it. */
export function voyageBoatsQueryOptions() {
  return queryOptions({ queryKey: kBoatsKey, queryFn: getVoyageBoats });
}

export function useVoyageBoats() {
  return useQuery(voyageBoatsQueryOptions());
}
