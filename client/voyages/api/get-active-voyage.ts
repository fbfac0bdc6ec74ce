// GET /api/voyages/active: the voyage running on a boat, if any.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { kVoyagesKey } from './get-voyages';

export interface ActiveVoyage {
  id: string;
  reference?: string;
  departure_port?: string | null;
  arrival_port?: string | null;
}

/** The prefix of the running voyage of every boat. */
export const kActiveVoyageKey = [...kVoyagesKey, 'active'] as const;

export async function getActiveVoyage(boatId: string): Promise<ActiveVoyage | null> {
  const answer = await apiFetch<{ voyage?: ActiveVoyage | null } & Partial<ActiveVoyage>>('/api/voyages/active', { query: { boatId } });
  const voyage = (answer && 'voyage' in answer ? answer.voyage : answer) as Partial<ActiveVoyage> | null | undefined;
  return voyage?.id ? (voyage as ActiveVoyage) : null;
}

export function activeVoyageQueryOptions(boatId: string | null) {
  return queryOptions({
    queryKey: [...kActiveVoyageKey, boatId] as const,
    queryFn: () => getActiveVoyage(boatId!),
    enabled: !!boatId,
    staleTime: 15_000,
    retry: false,
  });
}

export function useActiveVoyage(boatId: string | null): ActiveVoyage | null {
  return useQuery(activeVoyageQueryOptions(boatId)).data ?? null;
}
