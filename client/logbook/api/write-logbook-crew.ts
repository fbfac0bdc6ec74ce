// The crew lines of a day: POST /api/logbook-entries/{entryId}/crew (add), PATCH and DELETE
// /api/logbook-crew/{crewId} (correct, remove). Each refreshes the boat's days, sent or refused.
import { apiFetch } from '../../core/api/api-fetch';
import type { MinuteRange } from '../logbook-types';
import { refreshLogbook } from './get-logbook-days';

export interface CrewLineBody {
  user_id?: string;
  crew_function: string;
  work_periods: MinuteRange[];
}

async function thenRefresh<T>(boatId: string, work: Promise<T>): Promise<T> {
  try {
    return await work;
  } finally {
    await refreshLogbook(boatId);
  }
}

export function addCrewMember(boatId: string, entryId: string, body: CrewLineBody): Promise<unknown> {
  return thenRefresh(boatId, apiFetch(`/api/logbook-entries/${encodeURIComponent(entryId)}/crew`, { method: 'POST', body }));
}

export function patchCrewMember(boatId: string, crewId: string, body: CrewLineBody): Promise<unknown> {
  return thenRefresh(boatId, apiFetch(`/api/logbook-crew/${encodeURIComponent(crewId)}`, { method: 'PATCH', body }));
}

export function deleteCrewMember(boatId: string, crewId: string): Promise<unknown> {
  return thenRefresh(boatId, apiFetch(`/api/logbook-crew/${encodeURIComponent(crewId)}`, { method: 'DELETE' }));
}
