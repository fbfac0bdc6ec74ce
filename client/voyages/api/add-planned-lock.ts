// POST /api/voyages/:id/planned-locks: a lock added by hand.
import { apiFetch } from '../../core/api/api-fetch';
import { afterLockChange } from './itinerary-refresh';

export async function addPlannedLock(voyageId: string, lock: { lock_isrs: string; lock_name: string; waterway: string | null }): Promise<void> {
  await apiFetch(`/api/voyages/${encodeURIComponent(voyageId)}/planned-locks`, { method: 'POST', body: lock });
  await afterLockChange(voyageId);
}
