// GET /api/srs/shiptype/inland: the ERI inland ship types.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { ShipType } from '../fleet-types';

export async function getShipTypes(): Promise<ShipType[]> {
  return (await apiFetch<{ results: ShipType[] }>('/api/srs/shiptype/inland')).results ?? [];
}

/** Read once per session. */
export function shipTypesQueryOptions() {
  return queryOptions({ queryKey: ['srs-shiptype-inland'] as const, queryFn: getShipTypes, staleTime: Infinity, gcTime: Infinity, retry: false });
}

export function useShipTypes() {
  return useQuery(shipTypesQueryOptions());
}
