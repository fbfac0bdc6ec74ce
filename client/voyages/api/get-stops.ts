// GET /api/voyages/:id/stops.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { VoyageStop } from '../voyage-types';

export async function getStops(voyageId: string): Promise<VoyageStop[]> {
  return (await apiFetch<{ data: VoyageStop[] }>(`/api/voyages/${encodeURIComponent(voyageId)}/stops`)).data ?? [];
}

export function stopsQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage-stops', voyageId] as const, queryFn: () => getStops(voyageId) });
}

export function useStops(voyageId: string) {
  return useQuery(stopsQueryOptions(voyageId));
}
