// The two goods searches of the voyage form: goods codes (HS with their NST group) and the
// dangerous goods of the ADN list.
import { useQuery } from '@tanstack/react-query';
import { apiFetch } from '../core/api/api-fetch';

export interface GoodsCode {
  /** HS code. */
  code: string;
  nst_code?: string | null;
  name_fr?: string | null;
}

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

export function useGoodsCodes(text: string, enabled: boolean) {
  return useQuery({
    queryKey: ['cargo-picker', text],
    queryFn: async () => (await apiFetch<{ results?: GoodsCode[] }>('/api/srs/hscode/search', { query: { q: text } })).results ?? [],
    enabled: enabled && text.length >= 1,
    staleTime: 60_000,
    retry: false,
  });
}

export function useAdnEntries(text: string, enabled: boolean) {
  return useQuery({
    queryKey: ['adn-search', text],
    queryFn: async () => (await apiFetch<{ results?: AdnEntry[] }>('/api/nomenclatures/adn/search', { query: { q: text, limit: kAdnLimit } })).results ?? [],
    enabled: enabled && text.length >= 1,
    staleTime: 60_000,
    retry: false,
  });
}
