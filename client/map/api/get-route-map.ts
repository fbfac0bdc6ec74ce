// GET /api/voyages/:id/route-map: the voyage's planned route (polylines and box) and its locks in
// route order.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { mapKey } from '../../voyages';

export interface RouteMapLock {
  name: string;
  waterway?: string | null;
  latitude?: number | null;
  longitude?: number | null;
  passed?: boolean;
  is_next?: boolean;
  eta?: string | null;
  isrs?: string | null;
}

export interface RouteMap {
  ok: boolean;
  voyage?: { reference?: string | null; boat_name?: string | null; departure_port?: string | null; arrival_port?: string | null; status?: string | null } | null;
  route?: { paths?: [number, number][][]; bbox?: [number, number, number, number] | null } | null;
  locks?: RouteMapLock[];
}

export function routeMapQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: mapKey(voyageId),
    queryFn: () => apiFetch<RouteMap>(`/api/voyages/${encodeURIComponent(voyageId)}/route-map`),
    staleTime: 60_000,
    gcTime: 30 * 60_000,
    refetchOnWindowFocus: false,
    retry: 1,
  });
}

export function useRouteMap(voyageId: string) {
  return useQuery(routeMapQueryOptions(voyageId));
}
