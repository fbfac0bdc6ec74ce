// GET /api/boats as the PC's configuration offers them: each boat's id, name and ENI.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface BoatChoice {
  id: string;
  name: string;
  eni?: string | null;
}

export async function getBoatChoices(): Promise<BoatChoice[]> {
  return (await apiFetch<{ data?: BoatChoice[] }>('/api/boats', { query: { pageSize: 500 } }))?.data ?? [];
}

/** Under the "boats" prefix, so that a boat write refreshes the choices too. */
export function boatChoicesQueryOptions() {
  return queryOptions({ queryKey: ['boats', 'machine-identity'] as const, queryFn: getBoatChoices, staleTime: 60_000 });
}

export function useBoatChoices(enabled: boolean): BoatChoice[] {
  return useQuery({ ...boatChoicesQueryOptions(), enabled }).data ?? [];
}
