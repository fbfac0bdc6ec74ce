// GET /api/voyages/:id/hydrometeo: the water data near each planned lock.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { WaterDataInput } from '../water-data';

export interface HydrometeoAnswer {
  perLock: WaterDataInput[];
  available?: boolean;
  message?: string | null;
}

export async function getHydrometeo(voyageId: string): Promise<HydrometeoAnswer> {
  const answer = await apiFetch<Partial<HydrometeoAnswer>>(`/api/voyages/${encodeURIComponent(voyageId)}/hydrometeo`);
  return { ...answer, perLock: answer.perLock ?? [] } as HydrometeoAnswer;
}

export function hydrometeoQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage-hydrometeo', voyageId] as const, queryFn: () => getHydrometeo(voyageId), staleTime: 5 * 60_000, retry: false });
}

export function useHydrometeo(voyageId: string) {
  return useQuery(hydrometeoQueryOptions(voyageId));
}
