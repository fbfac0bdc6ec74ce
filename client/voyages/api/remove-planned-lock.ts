// DELETE /api/voyages/:id/planned-locks/:lockId.
import { apiFetch } from '../../core/api/api-fetch';
import { afterLockChange } from './itinerary-refresh';

export async function removePlannedLock(voyageId: string, lockId: string): Promise<void> {
  await apiFetch(`/api/voyages/${encodeURIComponent(voyageId)}/planned-locks/${encodeURIComponent(lockId)}`, { method: 'DELETE' });
  await afterLockChange(voyageId);
}
