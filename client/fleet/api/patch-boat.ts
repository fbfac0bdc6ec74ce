// PATCH /api/boats/:id.
import { apiFetch } from '../../core/api/api-fetch';
import type { Boat } from '../fleet-types';
import { refetchBoats } from './refetch-boats';

export async function patchBoat(boatId: string, body: Record<string, unknown>): Promise<Boat> {
  const boat = await apiFetch<Boat>(`/api/boats/${encodeURIComponent(boatId)}`, { method: 'PATCH', body });
  await refetchBoats();
  return boat;
}
