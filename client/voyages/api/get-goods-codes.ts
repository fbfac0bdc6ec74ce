// GET /api/srs/hscode/search: goods codes (HS with their NST group) for the voyage form.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface GoodsCode {
  /** HS code. */
  code: string;
  nst_code?: string | null;
  name_fr?: string | null;
}

export async function getGoodsCodes(text: string): Promise<GoodsCode[]> {
  return (await apiFetch<{ results?: GoodsCode[] }>('/api/srs/hscode/search', { query: { q: text } })).results ?? [];
}

export function goodsCodesQueryOptions(text: string) {
  return queryOptions({ queryKey: ['cargo-picker', text] as const, queryFn: () => getGoodsCodes(text), staleTime: 60_000, retry: false });
}

/** Asked from the first character on. */
export function useGoodsCodes(text: string, enabled: boolean) {
  return useQuery({ ...goodsCodesQueryOptions(text), enabled: enabled && text.length >= 1 });
}
