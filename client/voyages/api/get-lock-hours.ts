// GET /api/voyages/:id/lock-hours: the opening hours of each planned lock.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface LockHours {
  is_24h?: boolean;
  closed?: boolean;
  open_from?: string | null;
  open_to?: string | null;
  windows?: { start: string; end: string; status?: string | null }[];
}

export async function getLockHours(voyageId: string): Promise<{ sequence_order: number; hours: LockHours }[]> {
  const answer = await apiFetch<{ per_lock?: { sequence_order: number; hours: LockHours }[] }>(`/api/voyages/${encodeURIComponent(voyageId)}/lock-hours`);
  return answer.per_lock ?? [];
}

export function lockHoursQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage-lock-hours', voyageId] as const, queryFn: () => getLockHours(voyageId), staleTime: 30 * 60_000, retry: false });
}

export function useLockHours(voyageId: string) {
  return useQuery(lockHoursQueryOptions(voyageId));
}
