// GET /api/boats/:id/last-readings: the boat's latest fuel level and engine hours.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { readNowOrCached } from '../../core/api/read-now';

export interface LastReadings {
  fuel_tank_level_liters: number | null;
  engine_hours: number | null;
  /** The voyage whose start or end left these values. */
  source?: { voyage_id?: string | null; reference?: string | null; phase?: 'start' | 'end' | null; at?: string | null } | null;
}

export function getLastReadings(boatId: string): Promise<LastReadings> {
  return apiFetch<LastReadings>(`/api/boats/${encodeURIComponent(boatId)}/last-readings`);
}

export function lastReadingsQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['boat-last-readings', boatId] as const, queryFn: () => getLastReadings(boatId) });
}

/** Reads them now, even offline (see `readNow`); without a connection, as this device last read them. */
export function fetchLastReadings(boatId: string): Promise<LastReadings> {
  return readNowOrCached(lastReadingsQueryOptions(boatId));
}
