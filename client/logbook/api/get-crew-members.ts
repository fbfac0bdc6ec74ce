// GET /api/logbook/crew-members: the organisation's crew, for adding a member to a day.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { OrgCrewMember } from '../logbook-types';

export function crewMembersQueryOptions() {
  return queryOptions({
    queryKey: ['logbook-crew-members'] as const,
    queryFn: async () => (await apiFetch<{ data: OrgCrewMember[] }>('/api/logbook/crew-members')).data ?? [],
  });
}

export function useCrewMembers(enabled: boolean) {
  return useQuery({ ...crewMembersQueryOptions(), enabled });
}
