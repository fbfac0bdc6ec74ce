// POST /api/voyages/:id/discard: drops a duplicate whose form was closed unsaved.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import { kVoyagesKey } from './get-voyages';

export async function discardVoyage(voyageId: string): Promise<void> {
  try {
    await apiFetch(`/api/voyages/${encodeURIComponent(voyageId)}/discard`, { method: 'POST', body: {} });
  } catch {
    // an unsaved copy that cannot be discarded stays planned; nothing to tell the user
  }
  await invalidate(kVoyagesKey);
}
