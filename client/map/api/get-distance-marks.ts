// GET /api/ienc/distance-marks: the kilometre marks in the query box, fresh for 5 minutes, read
// only while the "PK" switch is on.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { DistanceMark } from '../overlays/distance-marks';
import type { QueryBox } from '../overlays/query-box';

export function distanceMarksQueryOptions(box: QueryBox | null, enabled: boolean) {
  return queryOptions({
    queryKey: ['ienc-distance-marks', box?.bbox ?? null, box?.clng ?? null, box?.clat ?? null] as const,
    queryFn: async () =>
      (await apiFetch<{ marks?: DistanceMark[] }>('/api/ienc/distance-marks', { query: { bbox: box!.bbox, clng: box!.clng, clat: box!.clat } })).marks ?? [],
    staleTime: 5 * 60_000,
    enabled: enabled && box !== null,
  });
}

export function useDistanceMarks(box: QueryBox | null, enabled: boolean) {
  return useQuery(distanceMarksQueryOptions(box, enabled));
}
