// GET /api/logbook/operating-modes: the modes "A1", "A2" and "B" with their labels.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { OperatingMode } from '../logbook-types';

export function operatingModesQueryOptions() {
  return queryOptions({
    queryKey: ['operating-modes'] as const,
    queryFn: async () => (await apiFetch<{ data: OperatingMode[] }>('/api/logbook/operating-modes')).data ?? [],
    staleTime: Infinity,
  });
}

export function useOperatingModes() {
  return useQuery(operatingModesQueryOptions());
}
