// GET /api/crew-eligible-members: the people who may be put aboard, with their roles.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { EligibleMember } from '../crew-types';

export function eligibleMembersQueryOptions() {
  return queryOptions({
    queryKey: ['crew-eligible-members'] as const,
    queryFn: async () => (await apiFetch<{ data: EligibleMember[] }>('/api/crew-eligible-members')).data ?? [],
  });
}

export function useEligibleMembers(enabled = true) {
  return useQuery({ ...eligibleMembersQueryOptions(), enabled });
}
