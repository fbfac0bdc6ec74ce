// POST /api/voyages/:id/duplicate: a planned copy, kept only if its form is saved.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import type { Voyage } from '../voyage-types';
import { kVoyagesKey } from './get-voyages';

export async function duplicateVoyage(voyageId: string): Promise<Voyage> {
  const copy = await apiFetch<Voyage>(`/api/voyages/${encodeURIComponent(voyageId)}/duplicate`, { method: 'POST', body: {} });
  await invalidate(kVoyagesKey);
  return copy;
}
