// GET /api/voyages/:id/planned-locks: the locks the itinerary passes, in order.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { PlannedLock } from '../voyage-types';

export async function getPlannedLocks(voyageId: string): Promise<PlannedLock[]> {
  return (await apiFetch<{ data: PlannedLock[] }>(`/api/voyages/${encodeURIComponent(voyageId)}/planned-locks`)).data ?? [];
}

export function plannedLocksQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage-planned-locks', voyageId] as const, queryFn: () => getPlannedLocks(voyageId) });
}

export function usePlannedLocks(voyageId: string) {
  return useQuery(plannedLocksQueryOptions(voyageId));
}
