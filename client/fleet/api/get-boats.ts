// GET /api/boats with the barges: the fleet as this PC shows it.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { useSession } from '../../core/session/session';
import { isOwnerOrAdmin } from '../../core/session/session-types';
import { useBoundBoatId } from '../../machine';
import type { Boat } from '../fleet-types';
import { visibleBoats } from '../visible-boats';

/** The prefix of every boats list; a boat write invalidates it. */
export const kBoatsKey = ['boats'] as const;

export async function getBoats(bound: string | null, ownerOrAdmin: boolean): Promise<Boat[]> {
  const answer = await apiFetch<{ data: Boat[] }>('/api/boats', { query: { include_barges: true, pageSize: 500 } });
  return visibleBoats(answer.data ?? [], bound, ownerOrAdmin);
}

/** `bound`: the boat of this PC, for a user who sees only it (null for everyone else). */
export function boatsQueryOptions(bound: string | null, ownerOrAdmin: boolean) {
  return queryOptions({ queryKey: [...kBoatsKey, ownerOrAdmin ? null : bound] as const, queryFn: () => getBoats(bound, ownerOrAdmin) });
}

/** The bound boat only, for crews of a bound PC. */
export function useBoats() {
  const user = useSession((s) => s.user);
  const bound = useBoundBoatId(user?.id ?? null);
  return useQuery(boatsQueryOptions(bound, isOwnerOrAdmin(user)));
}
