// GET /api/boats/{boatId}/crew-session/history?limit=15: sessions with members and pauses, newest first.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { CrewSession } from '../crew-types';
import { crewSessionKey, sessionPath } from './crew-session-keys';

export function historyQueryOptions(boatId: string) {
  return queryOptions({
    queryKey: crewSessionKey('history', boatId),
    queryFn: async () => (await apiFetch<{ data: CrewSession[] }>(`${sessionPath(boatId)}/history`, { query: { limit: 15 } })).data ?? [],
  });
}

export function useSessionHistory(boatId: string) {
  return useQuery(historyQueryOptions(boatId));
}
