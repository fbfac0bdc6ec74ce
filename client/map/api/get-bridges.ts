// GET /api/ienc/bridges: the bridges in the query box with their clearance (300 at most), fresh
// for 5 minutes, read only while the "Ponts" switch is on.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { Bridge } from '../overlays/bridge-verdict';
import type { QueryBox } from '../overlays/query-box';

export function bridgesQueryOptions(box: QueryBox | null, enabled: boolean) {
  return queryOptions({
    queryKey: ['ienc-bridges', box?.bbox ?? null, box?.clng ?? null, box?.clat ?? null] as const,
    queryFn: async () =>
      (await apiFetch<{ bridges?: Bridge[] }>('/api/ienc/bridges', { query: { bbox: box!.bbox, clng: box!.clng, clat: box!.clat, limit: 300 } })).bridges ?? [],
    staleTime: 5 * 60_000,
    enabled: enabled && box !== null,
  });
}

export function useBridges(box: QueryBox | null, enabled: boolean) {
  return useQuery(bridgesQueryOptions(box, enabled));
}
