// GET /api/organization/remote-support: the organisation's consent to remote support of its PCs.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface RemoteSupportSetting {
  allowed: boolean;
  pcs: number;
  pcs_active: number;
  decided_at: string | null;
}

export function getRemoteSupportSetting(): Promise<RemoteSupportSetting> {
  return apiFetch<RemoteSupportSetting>('/api/organization/remote-support');
}

export function remoteSupportSettingQueryOptions() {
  return queryOptions({ queryKey: ['organization', 'remote-support'] as const, queryFn: getRemoteSupportSetting });
}

export function useRemoteSupportSetting() {
  return useQuery(remoteSupportSettingQueryOptions());
}
