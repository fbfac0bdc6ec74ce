// What an itinerary write makes stale: the data that follows the stops and the planned locks.
import { invalidate } from '../../core/api/invalidate';
import { hydrometeoQueryOptions } from './get-hydrometeo';
import { lockHoursQueryOptions } from './get-lock-hours';
import { plannedLocksQueryOptions } from './get-planned-locks';
import { stopsQueryOptions } from './get-stops';
import { voyageEventsQueryOptions } from './get-voyage-events';
import { lockProgressKey, mapKey, progressKey, routeCheckKey } from './voyage-screen-keys';

/** After a planned lock was added, removed, reordered or recalculated. */
export async function afterLockChange(voyageId: string): Promise<void> {
  await Promise.all([invalidate(plannedLocksQueryOptions(voyageId).queryKey), invalidate(lockProgressKey(voyageId))]);
}

/** Everything a replaced lock may change: the route, the positions along it and the per-lock data. */
export async function afterLockReplaced(voyageId: string): Promise<void> {
  await Promise.all([
    invalidate(mapKey(voyageId)),
    invalidate(progressKey(voyageId)),
    invalidate(plannedLocksQueryOptions(voyageId).queryKey),
    invalidate(voyageEventsQueryOptions(voyageId).queryKey),
    invalidate(lockProgressKey(voyageId)),
    invalidate(stopsQueryOptions(voyageId).queryKey),
    invalidate(routeCheckKey(voyageId)),
    invalidate(lockHoursQueryOptions(voyageId).queryKey),
    invalidate(hydrometeoQueryOptions(voyageId).queryKey),
  ]);
}

/** After a stop write: read again now and as the service recomputes the itinerary. */
export function refreshAfterStopWrite(voyageId: string, onDone?: () => void): void {
  const refresh = () => Promise.all([
    invalidate(plannedLocksQueryOptions(voyageId).queryKey),
    invalidate(lockProgressKey(voyageId)),
    invalidate(routeCheckKey(voyageId)),
  ]);
  void invalidate(stopsQueryOptions(voyageId).queryKey);
  void refresh();
  setTimeout(() => void refresh(), 6_000);
  setTimeout(() => {
    void refresh();
    onDone?.();
  }, 15_000);
}
