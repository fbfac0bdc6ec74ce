// POST /api/voyages/:id/planned-locks/recalculate: plans the locks again from the stops.
import { apiFetch } from '../../core/api/api-fetch';
import { afterLockChange } from './itinerary-refresh';

export interface RecalculateAnswer {
  ok: boolean;
  inserted_count?: number;
  error_message?: string | null;
}

export async function recalculateLocks(voyageId: string): Promise<RecalculateAnswer> {
  const answer = await apiFetch<RecalculateAnswer>(`/api/voyages/${encodeURIComponent(voyageId)}/planned-locks/recalculate`, { method: 'POST', body: {} });
  await afterLockChange(voyageId);
  return answer;
}
