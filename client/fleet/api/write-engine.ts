// POST /api/boats/:id/engines, PATCH /api/engines/:id and POST /api/engines/:id/replace (the old
// engine archived with its history). The boat's engines are read again after.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import { enginesQueryOptions } from './get-engines';

export type EngineWrite = { mode: 'add' } | { mode: 'edit' | 'replace'; engineId: string };

export async function writeEngine(boatId: string, write: EngineWrite, body: Record<string, unknown>): Promise<void> {
  if (write.mode === 'add') await apiFetch(`/api/boats/${encodeURIComponent(boatId)}/engines`, { method: 'POST', body });
  else if (write.mode === 'edit') await apiFetch(`/api/engines/${encodeURIComponent(write.engineId)}`, { method: 'PATCH', body });
  else await apiFetch(`/api/engines/${encodeURIComponent(write.engineId)}/replace`, { method: 'POST', body });
  await invalidate(enginesQueryOptions(boatId).queryKey);
}
