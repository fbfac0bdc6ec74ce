// GET /api/locks?search=…: the lock reference searched by name for the capture dialog.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface ReferenceLock {
  id: string;
  name: string;
  waterway?: string | null;
  distance_m?: number | null;
}

export function lockSearchQueryOptions(search: string) {
  const text = search.trim();
  const query = text.length >= 2 ? `search=${encodeURIComponent(text)}&pageSize=15` : 'pageSize=20';
  return queryOptions({
    queryKey: ['locks-search', text.length >= 2 ? text : ''] as const,
    queryFn: async () => (await apiFetch<{ data: ReferenceLock[] }>(`/api/locks?${query}`)).data ?? [],
    staleTime: 30_000,
  });
}

/** GET /api/locks/nearby: the locks within 15 km of the boat, nearest first. */
export function nearbyLocksQueryOptions(lat: number, lng: number) {
  return queryOptions({
    queryKey: ['locks-nearby', lat, lng] as const,
    queryFn: async () => (await apiFetch<{ data: ReferenceLock[] }>(`/api/locks/nearby?lat=${lat}&lng=${lng}&radius_km=15&limit=15`)).data ?? [],
    staleTime: 30_000,
  });
}

/** "N m" under a kilometre, else kilometres with one decimal. */
export function formatDistance(meters: number, km: string): string {
  return meters < 1000 ? `${Math.round(meters)} m` : `${(meters / 1000).toFixed(1)} ${km}`;
}
