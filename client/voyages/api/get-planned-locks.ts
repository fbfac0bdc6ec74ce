// GET /api/voyages/:id/planned-locks: the locks the itinerary passes, in order, with the
// itinerary's departure, stops and arrival and their ETAs.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { PlannedLocksAnswer } from '../voyage-types';

export async function getPlannedLocks(voyageId: string): Promise<PlannedLocksAnswer> {
  const answer = await apiFetch<PlannedLocksAnswer>(`/api/voyages/${encodeURIComponent(voyageId)}/planned-locks`);
  return { data: answer.data ?? [], itinerary: answer.itinerary };
}

export function plannedLocksQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage-planned-locks', voyageId] as const, queryFn: () => getPlannedLocks(voyageId) });
}

export function usePlannedLocks(voyageId: string) {
  return useQuery(plannedLocksQueryOptions(voyageId));
}
