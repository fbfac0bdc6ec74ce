// PATCH /api/voyages/:id.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import type { Voyage } from '../voyage-types';
import { voyageQueryOptions } from './get-voyage';
import { kVoyagesKey } from './get-voyages';
import { eriObligationKey } from './voyage-screen-keys';

/** Saves the changes; the lists, the voyage and its ERI obligation are read again. */
export async function patchVoyage(voyageId: string, body: Record<string, unknown>): Promise<Voyage> {
  const voyage = await apiFetch<Voyage>(`/api/voyages/${encodeURIComponent(voyageId)}`, { method: 'PATCH', body });
  await Promise.all([invalidate(kVoyagesKey), invalidate(voyageQueryOptions(voyageId).queryKey), invalidate(eriObligationKey(voyageId))]);
  return voyage;
}
