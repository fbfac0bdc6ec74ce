// GET /api/voyages/:id/lock-alternatives: the locks that can stand in for a planned lock.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { LockAlternativeInput } from '../lock-replacement';

export async function getLockAlternatives(voyageId: string, isrs: string, q: string): Promise<LockAlternativeInput[]> {
  const answer = await apiFetch<{ data?: LockAlternativeInput[] }>(`/api/voyages/${encodeURIComponent(voyageId)}/lock-alternatives`, {
    query: { isrs, q: q || null },
  });
  return answer.data ?? [];
}

export function lockAlternativesQueryOptions(voyageId: string, isrs: string, q: string) {
  return queryOptions({
    queryKey: ['voyage-lock-alternatives', voyageId, isrs, q] as const,
    queryFn: () => getLockAlternatives(voyageId, isrs, q),
    retry: false,
  });
}

/** The alternatives for the planned lock `isrs`, narrowed by the search `q` once run. */
export function useLockAlternatives(voyageId: string, isrs: string, q: string) {
  return useQuery(lockAlternativesQueryOptions(voyageId, isrs, q));
}
