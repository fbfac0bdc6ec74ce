// GET /api/voyages/:id/events: the voyage's journal.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { readNow } from '../../core/api/read-now';
import type { VoyageEvent } from '../voyage-types';

export async function getVoyageEvents(voyageId: string): Promise<VoyageEvent[]> {
  return (await apiFetch<{ data: VoyageEvent[] }>(`/api/voyages/${encodeURIComponent(voyageId)}/events`)).data ?? [];
}

export function voyageEventsQueryOptions(voyageId: string) {
  return queryOptions({ queryKey: ['voyage-events', voyageId] as const, queryFn: () => getVoyageEvents(voyageId) });
}

/** Reads the journal now, even offline (see `readNow`). */
export function fetchEvents(voyageId: string): Promise<VoyageEvent[]> {
  return readNow(voyageEventsQueryOptions(voyageId));
}
