// GET /api/boats/:id/photos.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { BoatPhoto } from '../fleet-types';

export async function getPhotos(boatId: string): Promise<BoatPhoto[]> {
  return (await apiFetch<{ data: BoatPhoto[] }>(`/api/boats/${encodeURIComponent(boatId)}/photos`)).data ?? [];
}

export function photosQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['boat-photos', boatId] as const, queryFn: () => getPhotos(boatId), retry: false });
}

export function usePhotos(boatId: string, enabled = true) {
  return useQuery({ ...photosQueryOptions(boatId), enabled });
}
