// GET /api/boats/:id/engines.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { Engine } from '../fleet-types';

export async function getEngines(boatId: string): Promise<Engine[]> {
  return (await apiFetch<{ data: Engine[] }>(`/api/boats/${encodeURIComponent(boatId)}/engines`)).data ?? [];
}

export function enginesQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['boat-engines', boatId] as const, queryFn: () => getEngines(boatId) });
}

export function useEngines(boatId: string) {
  return useQuery(enginesQueryOptions(boatId));
}
