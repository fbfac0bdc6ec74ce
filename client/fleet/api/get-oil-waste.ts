// GET /api/oil-waste-deliveries for one boat.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { OilWasteDelivery } from '../fleet-types';

export async function getOilWaste(boatId: string): Promise<OilWasteDelivery[]> {
  return (await apiFetch<{ data: OilWasteDelivery[] }>('/api/oil-waste-deliveries', { query: { boat_id: boatId } })).data ?? [];
}

export function oilWasteQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['oil-waste', boatId] as const, queryFn: () => getOilWaste(boatId) });
}

export function useOilWaste(boatId: string, enabled = true) {
  return useQuery({ ...oilWasteQueryOptions(boatId), enabled });
}
