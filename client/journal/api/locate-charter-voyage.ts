// GET /api/charter/voyages/:id/locate: the chartered boat a voyage the caller cannot read directly
// belongs to, asked only after the voyage's own read failed.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface CharterVoyageLocation {
  boat_id?: string | null;
}

/** Its key begins with "charter", so it is never written to the stored cache. */
export function charterVoyageLocateQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: ['charter', 'voyage-locate', voyageId] as const,
    queryFn: () => apiFetch<CharterVoyageLocation>(`/api/charter/voyages/${encodeURIComponent(voyageId)}/locate`),
    retry: false,
  });
}
