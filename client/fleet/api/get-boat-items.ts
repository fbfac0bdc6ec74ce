// GET /api/items for one boat: the stock items that may be linked to its equipment.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface StockItem {
  id: string;
  reference?: string | null;
  name?: string | null;
}

export async function getBoatItems(boatId: string): Promise<StockItem[]> {
  return (await apiFetch<{ data: StockItem[] }>('/api/items', { query: { pageSize: 100, boat_id: boatId } })).data ?? [];
}

export function boatItemsQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['items', 'boat', boatId] as const, queryFn: () => getBoatItems(boatId), retry: false });
}

export function useBoatItems(boatId: string) {
  return useQuery(boatItemsQueryOptions(boatId));
}
