// POST /api/voyages/:id/create-return through the offline queue: the return voyage in ballast.
import { invalidate } from '../../core/api/invalidate';
import { offlineMutate } from '../../core/offline/offline';
import { kVoyagesKey, type Voyage } from '../../voyages';

/** The new voyage, or null when the write was queued (or answered nothing). */
export async function createReturn(voyageId: string, groupInMission: boolean): Promise<Voyage | null> {
  const result = await offlineMutate<Voyage | null>('POST', `/api/voyages/${encodeURIComponent(voyageId)}/create-return`,
    { isBallast: true, groupInMission }, 'Création voyage retour');
  await invalidate(kVoyagesKey);
  return result.status === 'sent' && result.response?.id ? result.response : null;
}
