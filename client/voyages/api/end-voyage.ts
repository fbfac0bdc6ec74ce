// POST /api/voyages/:id/end, through the offline queue.
import type { MaintenanceDue } from '../voyage-types';
import { voyageStatusWrite } from './voyage-status-write';

/** Ends the voyage; the maintenance items due when the service answered at once. */
export async function endVoyage(voyageId: string, boatId: string, body: Record<string, unknown>): Promise<MaintenanceDue[]> {
  const answer = await voyageStatusWrite<{ maintenance_due?: MaintenanceDue[] } | null>(voyageId, boatId, 'end', body, 'Fin du voyage', 'completed');
  return answer.status === 'sent' ? answer.response?.maintenance_due ?? [] : [];
}
