// GET /api/voyages/:id: one voyage, cached for its sheet and, apart, for the form editing it.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { readNow } from '../../core/api/read-now';
import type { Voyage } from '../voyage-types';

export function getVoyage(voyageId: string): Promise<Voyage> {
  return apiFetch<Voyage>(`/api/voyages/${encodeURIComponent(voyageId)}`);
}

export function voyageQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage', voyageId] as const, queryFn: () => getVoyage(voyageId) });
}

/** The copy the voyage form edits, read when the form opens. */
export function voyageEditQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage-edit', voyageId] as const, queryFn: () => getVoyage(voyageId) });
}

export function useVoyage(voyageId: string) {
  return useQuery(voyageQueryOptions(voyageId));
}

/** Reads the voyage now, even offline (see `readNow`), into the sheet's entry or the form's. */
export function fetchVoyage(voyageId: string, entry: 'sheet' | 'edit' = 'sheet'): Promise<Voyage> {
  return readNow(entry === 'sheet' ? voyageQueryOptions(voyageId) : voyageEditQueryOptions(voyageId));
}
