// GET /api/boats/{boatId}/crew-session (the open session) and …/crew-session/last (the latest).
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { CrewSession } from '../crew-types';
import { crewSessionKey, sessionPath } from './crew-session-keys';

export function currentSessionQueryOptions(boatId: string) {
  return queryOptions({
    queryKey: crewSessionKey('current', boatId),
    queryFn: async () => (await apiFetch<{ session: CrewSession | null }>(sessionPath(boatId))).session ?? null,
    enabled: !!boatId,
  });
}

export function lastSessionQueryOptions(boatId: string) {
  return queryOptions({
    queryKey: crewSessionKey('last', boatId),
    queryFn: async () => (await apiFetch<{ session: CrewSession | null }>(`${sessionPath(boatId)}/last`)).session ?? null,
    enabled: !!boatId,
  });
}

export function useCurrentSession(boatId: string, enabled = true) {
  return useQuery({ ...currentSessionQueryOptions(boatId), enabled: !!boatId && enabled });
}

export function useLastSession(boatId: string, enabled = true) {
  return useQuery({ ...lastSessionQueryOptions(boatId), enabled: !!boatId && enabled });
}
