// GET /api/voyages: the organisation's voyages, filtered by status, boat and month.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { VoyageList } from '../voyage-types';

/**
 * The prefix of every voyages list. It also heads the running voyage and its notices, so
 * invalidating it refreshes all that a status change may show.
 */
export const kVoyagesKey = ['voyages'] as const;

export function getVoyages(status: string, boatId: string | null, month: string | null): Promise<VoyageList> {
  return apiFetch<VoyageList>('/api/voyages', {
    query: { status: status === 'all' ? null : status, boatId, month, pageSize: 100 },
  });
}

export function voyagesQueryOptions(status: string, boatId: string | null, month: string | null) {
  return queryOptions({
    queryKey: [...kVoyagesKey, status, boatId, month] as const,
    queryFn: () => getVoyages(status, boatId, month),
  });
}

export function useVoyages(status: string, boatId: string | null, month: string | null) {
  return useQuery(voyagesQueryOptions(status, boatId, month));
}
