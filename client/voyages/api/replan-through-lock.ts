// POST /api/voyages/:id/replan. A refusal reads the itinerary again too: it usually means the
// itinerary changed meanwhile.
import { apiFetch } from '../../core/api/api-fetch';
import type { ReplanAnswer } from '../lock-replacement';
import { afterLockReplaced } from './itinerary-refresh';

/** Plans the route to arrival again through `withIsrs`; the service may fall back to a swap. */
export async function replanThroughLock(voyageId: string, replaceIsrs: string, withIsrs: string): Promise<ReplanAnswer> {
  try {
    return (await apiFetch<ReplanAnswer | null>(`/api/voyages/${encodeURIComponent(voyageId)}/replan`, { method: 'POST', body: { replaceIsrs, withIsrs } })) ?? {};
  } finally {
    await afterLockReplaced(voyageId);
  }
}
