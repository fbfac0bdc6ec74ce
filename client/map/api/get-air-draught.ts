// GET /api/voyages/:id/next-bridge, as the map reads it: the air draught of the voyage's boat and
// its maximum, for the bridge verdicts.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { AirDraught } from '../overlays/bridge-verdict';

export function airDraughtQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: ['voyage-air-draught', voyageId] as const,
    queryFn: () => apiFetch<AirDraught>(`/api/voyages/${encodeURIComponent(voyageId)}/next-bridge`),
    staleTime: 5 * 60_000,
  });
}

export function useAirDraught(voyageId: string) {
  return useQuery(airDraughtQueryOptions(voyageId));
}
