// PUT /api/voyages/:id/planned-locks/reorder. A refusal reads the locks again too.
import { apiFetch } from '../../core/api/api-fetch';
import { afterLockChange } from './itinerary-refresh';

export async function reorderPlannedLocks(voyageId: string, orderedIds: string[]): Promise<void> {
  try {
    await apiFetch(`/api/voyages/${encodeURIComponent(voyageId)}/planned-locks/reorder`, { method: 'PUT', body: { ordered_ids: orderedIds } });
  } finally {
    await afterLockChange(voyageId);
  }
}
