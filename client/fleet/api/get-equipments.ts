// GET /api/boats/:id/equipments.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { Equipment } from '../fleet-types';

export async function getEquipments(boatId: string): Promise<Equipment[]> {
  return (await apiFetch<{ data: Equipment[] }>(`/api/boats/${encodeURIComponent(boatId)}/equipments`)).data ?? [];
}

export function equipmentsQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['boat-equipments', boatId] as const, queryFn: () => getEquipments(boatId) });
}

export function useEquipments(boatId: string) {
  return useQuery(equipmentsQueryOptions(boatId));
}
