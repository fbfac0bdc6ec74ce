// GET /api/voyages/:id/lock-progress: the planned locks with what was passed.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { lockProgressKey } from '../../voyages';
import type { LockProgress } from '../journal-types';

export { lockProgressKey };

export function lockProgressQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: lockProgressKey(voyageId),
    queryFn: () => apiFetch<LockProgress>(`/api/voyages/${encodeURIComponent(voyageId)}/lock-progress`),
  });
}
