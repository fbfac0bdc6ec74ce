// GET /api/voyages/:id/route-check and /next-bridge: a planned voyage's route and its lowest bridge.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { routeCheckKey } from '../../voyages';
import type { NextBridge, RouteCheck } from '../journal-types';

const base = (voyageId: string) => `/api/voyages/${encodeURIComponent(voyageId)}`;

export function routeCheckQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: routeCheckKey(voyageId),
    queryFn: () => apiFetch<RouteCheck>(`${base(voyageId)}/route-check`),
    staleTime: 60_000,
  });
}

export const nextBridgeKey = (voyageId: string) => ['voyage-bridge-check', voyageId] as const;

export function nextBridgeQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: nextBridgeKey(voyageId),
    queryFn: () => apiFetch<NextBridge>(`${base(voyageId)}/next-bridge`),
    staleTime: 60_000,
  });
}
