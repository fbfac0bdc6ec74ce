// POST /api/voyages/:id/swap-lock. A refusal reads the itinerary again too: it usually means the
// itinerary changed meanwhile.
import { apiFetch } from '../../core/api/api-fetch';
import { afterLockReplaced } from './itinerary-refresh';

/** Puts `withIsrs` in the place of the planned lock `replaceIsrs`, the rest of the itinerary untouched. */
export async function swapLock(voyageId: string, replaceIsrs: string, withIsrs: string): Promise<void> {
  try {
    await apiFetch(`/api/voyages/${encodeURIComponent(voyageId)}/swap-lock`, { method: 'POST', body: { replaceIsrs, withIsrs } });
  } finally {
    await afterLockReplaced(voyageId);
  }
}
