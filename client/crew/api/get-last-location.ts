// GET /api/boats/{boatId}/last-known-location: the place name that prefills the leaving place.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export function lastLocationQueryOptions(boatId: string) {
  return queryOptions({
    queryKey: ['boat-last-location', boatId] as const,
    queryFn: async () => (await apiFetch<{ location_name: string | null }>(`/api/boats/${encodeURIComponent(boatId)}/last-known-location`)).location_name ?? null,
  });
}

export function useLastLocation(boatId: string, sessionOpen: boolean) {
  return useQuery({ ...lastLocationQueryOptions(boatId), enabled: !!boatId && sessionOpen });
}
