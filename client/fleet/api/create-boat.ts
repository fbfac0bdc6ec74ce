// POST /api/boats.
import { apiFetch } from '../../core/api/api-fetch';
import type { Boat } from '../fleet-types';
import { refetchBoats } from './refetch-boats';

export async function createBoat(body: Record<string, unknown>): Promise<Boat> {
  const boat = await apiFetch<Boat>('/api/boats', { method: 'POST', body, query: { include_barges: true } });
  await refetchBoats();
  return boat;
}
