// POST /api/voyages/:id/cancel.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import { kVoyagesKey } from './get-voyages';

export async function cancelVoyage(voyageId: string, reason: string): Promise<void> {
  await apiFetch(`/api/voyages/${encodeURIComponent(voyageId)}/cancel`, { method: 'POST', body: { reason } });
  await invalidate(kVoyagesKey);
}
