// GET /api/boats/{boatId}/logbook-regulatory: a boat's logbook days between two dates.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import type { LogbookDay } from '../logbook-types';

/** The prefix of a boat's cached days; every logbook write refreshes it. */
export const logbookBoatKey = (boatId: string) => ['logbook-regulatory', boatId] as const;

export const boatPath = (boatId: string) => `/api/boats/${encodeURIComponent(boatId)}/logbook-regulatory`;

export async function getLogbookDays(boatId: string, from: string, to: string): Promise<LogbookDay[]> {
  const answer = await apiFetch<{ data: LogbookDay[] }>(boatPath(boatId), { query: { from, to } });
  return answer.data ?? [];
}

export function logbookDaysQueryOptions(boatId: string, from: string, to: string) {
  return queryOptions({ queryKey: [...logbookBoatKey(boatId), from, to] as const, queryFn: () => getLogbookDays(boatId, from, to), enabled: !!boatId });
}

export function useLogbookDays(boatId: string, from: string, to: string) {
  return useQuery(logbookDaysQueryOptions(boatId, from, to));
}

export function refreshLogbook(boatId: string): Promise<void> {
  return invalidate(logbookBoatKey(boatId));
}
