// POST /api/voyages/:id/start, through the offline queue.
import { invalidate } from '../../core/api/invalidate';
import { kActiveVoyageKey } from './get-active-voyage';
import { voyageStatusWrite } from './voyage-status-write';

/** Starts the voyage; the running voyage of every boat is read again, the banner included. */
export async function startVoyage(voyageId: string, boatId: string, body: Record<string, unknown>): Promise<void> {
  await voyageStatusWrite(voyageId, boatId, 'start', body, 'Démarrage du voyage', 'in_progress');
  await invalidate(kActiveVoyageKey);
}
