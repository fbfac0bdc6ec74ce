// GET /api/boats/{boatId}/crew-session/pauses: the open session's pauses, read every 20 s while open.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { CrewPause } from '../crew-types';
import { crewSessionKey, sessionPath } from './crew-session-keys';

export const kPausesRefreshMs = 20_000;

export function pausesQueryOptions(boatId: string) {
  return queryOptions({
    queryKey: crewSessionKey('pauses', boatId),
    queryFn: async () => (await apiFetch<{ data: CrewPause[] }>(`${sessionPath(boatId)}/pauses`)).data ?? [],
  });
}

export function useSessionPauses(boatId: string, sessionOpen: boolean) {
  return useQuery({ ...pausesQueryOptions(boatId), enabled: !!boatId && sessionOpen, refetchInterval: sessionOpen ? kPausesRefreshMs : false });
}

/** The running pause of the whole crew, or of one member. */
export function runningPause(pauses: readonly CrewPause[], memberUserId: string | null): CrewPause | undefined {
  return pauses.find((p) => !p.ended_at && (p.member_user_id ?? null) === memberUserId);
}
