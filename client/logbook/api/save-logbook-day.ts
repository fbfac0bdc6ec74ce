// POST /api/boats/{boatId}/logbook-regulatory/{date}: records the day or sets its mode.
import { apiFetch } from '../../core/api/api-fetch';
import { boatPath, refreshLogbook } from './get-logbook-days';

export async function saveLogbookDay(boatId: string, date: string, operatingMode: string): Promise<void> {
  try {
    await apiFetch(`${boatPath(boatId)}/${encodeURIComponent(date)}`, { method: 'POST', body: { operating_mode: operatingMode } });
  } finally {
    await refreshLogbook(boatId);
  }
}
