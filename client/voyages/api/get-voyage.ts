// GET /api/voyages/:id: one voyage, cached for its sheet and, apart, for the form editing it.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { ApiError } from '../../core/api/api-error';
import { apiFetch } from '../../core/api/api-fetch';
import { queryClient } from '../../core/api/query-cache';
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
  return entry === 'sheet' ? readNow(voyageQueryOptions(voyageId)) : readNow(voyageEditQueryOptions(voyageId));
}

/**
 * The voyage for its form. Without an answer from the service (offline), the copy this device
 * last read for the sheet, else the one shown (a list card), becomes the form's: the form opens
 * from it and its writes are queued. A refusal by the service is raised; so is the failure when
 * nothing of the voyage is known here.
 */
export async function readVoyageForEdit(voyageId: string, shown?: Voyage): Promise<Voyage> {
  try {
    return await fetchVoyage(voyageId, 'edit');
  } catch (err) {
    if (err instanceof ApiError) throw err;
    const known = queryClient.getQueryData(voyageQueryOptions(voyageId).queryKey) ?? shown;
    if (!known) throw err;
    queryClient.setQueryData(voyageEditQueryOptions(voyageId).queryKey, known);
    return known;
  }
}
