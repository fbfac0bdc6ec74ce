// GET /api/boats/:id: one boat's sheet.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { Boat } from '../fleet-types';

/** The prefix of every boat's sheet and of the reads under it (position, consumption). */
export const kBoatKey = ['boat'] as const;

export function getBoat(boatId: string): Promise<Boat> {
  return apiFetch<Boat>(`/api/boats/${encodeURIComponent(boatId)}`);
}

export function boatQueryOptions(boatId: string) {
  return queryOptions({ queryKey: [...kBoatKey, boatId] as const, queryFn: () => getBoat(boatId), retry: false });
}

export function useBoat(boatId: string) {
  return useQuery(boatQueryOptions(boatId));
}
