// A start or end goes through the offline queue and shows the voyage's new status at once
// everywhere it is cached, so that a write kept in the queue does not leave the card offering the
// same action again. A refusal puts the cached status back.
import { invalidate } from '../../core/api/invalidate';
import { queryClient } from '../../core/api/query-cache';
import { offlineMutate } from '../../core/offline/offline';
import { enginesQueryOptions } from '../../fleet';
import type { Voyage, VoyageEvent, VoyageList } from '../voyage-types';
import { voyageQueryOptions } from './get-voyage';
import { voyageEventsQueryOptions } from './get-voyage-events';
import { lastReadingsQueryOptions } from './get-last-readings';
import { kVoyagesKey } from './get-voyages';

function showStatus(voyageId: string, status: Voyage['status'], action: 'start' | 'end', at: unknown): void {
  queryClient.setQueriesData<VoyageList>({ queryKey: kVoyagesKey }, (list) =>
    list?.data ? { ...list, data: list.data.map((v) => (v.id === voyageId ? { ...v, status } : v)) } : list);
  queryClient.setQueryData(voyageQueryOptions(voyageId).queryKey, (voyage) => (voyage ? { ...voyage, status } : voyage));
  // A provisional start or end entry until the service's journal replaces it.
  const now = Date.now();
  const provisional: VoyageEvent = {
    id: `optimistic-${action}-${now}`,
    event_type: action === 'start' ? 'voyage_start' : 'voyage_end',
    event_at: typeof at === 'string' && at ? at : new Date(now).toISOString(),
  };
  queryClient.setQueryData(voyageEventsQueryOptions(voyageId).queryKey, (events) => (events ? [...events, provisional] : events));
}

/**
 * Posts to /api/voyages/:id/<action>; the lists, the voyage and its journal are read again after,
 * and the boat's counters (its engines and last readings), which the readings moved.
 */
export async function voyageStatusWrite<T>(voyageId: string, boatId: string, action: 'start' | 'end', body: Record<string, unknown>, label: string, status: Voyage['status']) {
  try {
    return await offlineMutate<T>('POST', `/api/voyages/${encodeURIComponent(voyageId)}/${action}`, body, label, () => showStatus(voyageId, status, action, body.actualAt));
  } finally {
    await Promise.all([
      invalidate(kVoyagesKey),
      invalidate(voyageQueryOptions(voyageId).queryKey),
      invalidate(voyageEventsQueryOptions(voyageId).queryKey),
      invalidate(enginesQueryOptions(boatId).queryKey),
      invalidate(lastReadingsQueryOptions(boatId).queryKey),
    ]);
  }
}
