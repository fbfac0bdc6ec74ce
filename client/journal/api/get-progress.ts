// GET /api/voyages/:id/progress: the distance sailed and left, the next lock, the speeds.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { progressKey } from '../../voyages';
import type { VoyageProgress } from '../journal-types';

export function progressQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: progressKey(voyageId),
    queryFn: () => apiFetch<VoyageProgress>(`/api/voyages/${encodeURIComponent(voyageId)}/progress`),
  });
}
