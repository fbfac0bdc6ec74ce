// GET /api/places: ports and places matching a typed text.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface PortSuggestion {
  name: string;
  waterway?: string | null;
  country?: string | null;
  locode?: string | null;
  source?: string | null;
}

export async function getPlaces(text: string): Promise<PortSuggestion[]> {
  return (await apiFetch<{ ports?: PortSuggestion[] }>('/api/places', { query: { search: text, limit: 10 } })).ports ?? [];
}

export function placesQueryOptions(text: string) {
  return queryOptions({ queryKey: ['places', text] as const, queryFn: () => getPlaces(text), staleTime: 60_000, retry: false });
}

/** Asked from two characters on. */
export function usePlaces(text: string, enabled: boolean) {
  return useQuery({ ...placesQueryOptions(text), enabled: enabled && text.length >= 2 });
}
