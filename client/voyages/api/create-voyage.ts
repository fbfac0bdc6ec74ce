// POST /api/voyages. The caller refreshes the lists once the voyage's draft stops are recorded.
import { apiFetch } from '../../core/api/api-fetch';
import type { Voyage } from '../voyage-types';

/** A retry with the same key never creates the voyage twice. */
export function createVoyage(body: Record<string, unknown>, idempotencyKey: string): Promise<Voyage> {
  return apiFetch<Voyage>('/api/voyages', { method: 'POST', body, headers: { 'Idempotency-Key': idempotencyKey } });
}
