// POST /api/oil-waste-deliveries. The boat's deliveries are read again after.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import { oilWasteQueryOptions } from './get-oil-waste';

/** `body` without the boat, which comes from `boatId`. */
export async function createOilWasteDelivery(boatId: string, body: Record<string, unknown>): Promise<void> {
  await apiFetch('/api/oil-waste-deliveries', { method: 'POST', body: { boat_id: boatId, ...body } });
  await invalidate(oilWasteQueryOptions(boatId).queryKey);
}
