// POST /api/boats/{boatId}/logbook-regulatory/{date}/regenerate: the day computed again from its voyages.
import { apiFetch } from '../../core/api/api-fetch';
import { boatPath, refreshLogbook } from './get-logbook-days';

export interface Regenerated {
  voyages: number;
  navigation_minutes: number | null;
}

export async function regenerateLogbookDay(boatId: string, date: string): Promise<Regenerated> {
  try {
    return await apiFetch<Regenerated>(`${boatPath(boatId)}/${encodeURIComponent(date)}/regenerate`, { method: 'POST' });
  } finally {
    await refreshLogbook(boatId);
  }
}
