// POST /api/engines/:id/readings: an hour-counter reading. The boat's engines are read again after.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import { enginesQueryOptions } from './get-engines';

export async function postEngineReading(boatId: string, engineId: string, hours: number | null): Promise<void> {
  await apiFetch(`/api/engines/${encodeURIComponent(engineId)}/readings`, { method: 'POST', body: { hours } });
  await invalidate(enginesQueryOptions(boatId).queryKey);
}
