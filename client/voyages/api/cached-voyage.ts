// What the cache last held of a voyage and its journal, for a start or end prepared offline.
import { queryClient } from '../../core/api/query-cache';
import type { Voyage, VoyageEvent } from '../voyage-types';
import { voyageQueryOptions } from './get-voyage';
import { voyageEventsQueryOptions } from './get-voyage-events';

/** Both are absent when never read on this device. */
export function cachedVoyage(voyageId: string): { voyage?: Voyage; events?: VoyageEvent[] } {
  return {
    voyage: queryClient.getQueryData(voyageQueryOptions(voyageId).queryKey),
    events: queryClient.getQueryData(voyageEventsQueryOptions(voyageId).queryKey),
  };
}
