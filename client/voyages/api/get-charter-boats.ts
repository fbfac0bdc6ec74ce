// GET /api/charter/boats: boats chartered from other organisations.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface CharterBoat {
  id: string;
  name: string;
  eni?: string | null;
}

export async function getCharterBoats(): Promise<CharterBoat[]> {
  return (await apiFetch<{ boats?: CharterBoat[] }>('/api/charter/boats')).boats ?? [];
}

/** Its key begins with "charter", so it is never written to the stored cache. */
export function charterBoatsQueryOptions() {
  return queryOptions({ queryKey: ['charter', 'boats'] as const, queryFn: getCharterBoats, staleTime: 30_000, retry: false });
}

/** None when the service offers no charter. */
export function useCharterBoats() {
  return useQuery(charterBoatsQueryOptions());
}
