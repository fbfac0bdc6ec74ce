// GET /api/nomenclatures/adn/search: the dangerous goods of the ADN list for the voyage form.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface AdnEntry {
  code: string;
  un_number: string;
  proper_shipping_name_fr: string;
  hazard_class?: string | null;
  packing_group?: string | null;
  hazard_cones?: number | null;
  notes?: string | null;
}

export const kAdnLimit = 15;

export async function getAdnEntries(text: string): Promise<AdnEntry[]> {
  return (await apiFetch<{ results?: AdnEntry[] }>('/api/nomenclatures/adn/search', { query: { q: text, limit: kAdnLimit } })).results ?? [];
}

export function adnEntriesQueryOptions(text: string) {
  return queryOptions({ queryKey: ['adn-search', text] as const, queryFn: () => getAdnEntries(text), staleTime: 60_000, retry: false });
}

/** Asked from the first character on. */
export function useAdnEntries(text: string, enabled: boolean) {
  return useQuery({ ...adnEntriesQueryOptions(text), enabled: enabled && text.length >= 1 });
}
