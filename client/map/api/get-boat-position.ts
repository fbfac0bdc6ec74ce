// GET /api/voyages/:id/progress, as the map reads it: the boat's last position, refreshed every
// 15 seconds.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { progressKey } from '../../voyages';

export interface ProgressAnswer {
  progress?: { last_latitude?: number | null; last_longitude?: number | null } | null;
}

export function progressQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: progressKey(voyageId),
    queryFn: () => apiFetch<ProgressAnswer>(`/api/voyages/${encodeURIComponent(voyageId)}/progress`),
    refetchInterval: 15_000,
  });
}

export function useBoatPosition(voyageId: string): { lng: number; lat: number } | null {
  const { data } = useQuery(progressQueryOptions(voyageId));
  const lat = data?.progress?.last_latitude;
  const lng = data?.progress?.last_longitude;
  return typeof lat === 'number' && typeof lng === 'number' && Number.isFinite(lat) && Number.isFinite(lng) ? { lng, lat } : null;
}
