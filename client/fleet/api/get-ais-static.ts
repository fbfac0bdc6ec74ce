// GET /api/boats/:id/ais-static: what the boat's transponder last said about it.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { AisStatic } from '../fleet-types';

export function getAisStatic(boatId: string): Promise<AisStatic> {
  return apiFetch<AisStatic>(`/api/boats/${encodeURIComponent(boatId)}/ais-static`);
}

export function aisStaticQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['boat-ais-static', boatId] as const, queryFn: () => getAisStatic(boatId), retry: false });
}

export function useAisStatic(boatId: string) {
  return useQuery(aisStaticQueryOptions(boatId));
}
