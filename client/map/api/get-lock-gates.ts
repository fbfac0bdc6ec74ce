// GET /api/voyages/:id/lock-gates: the gates of the voyage's locks where the chart maps them.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { LockGates } from '../overlays/lock-gates';

export function lockGatesQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: ['voyage-lock-gates', voyageId] as const,
    queryFn: async () => (await apiFetch<{ data?: LockGates[] }>(`/api/voyages/${encodeURIComponent(voyageId)}/lock-gates`)).data ?? [],
    staleTime: 10 * 60_000,
  });
}

export function useLockGates(voyageId: string) {
  return useQuery(lockGatesQueryOptions(voyageId));
}
