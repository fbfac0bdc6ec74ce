// PUT /api/organization/remote-support: gives or withdraws the organisation's consent.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { remoteSupportSettingQueryOptions, type RemoteSupportSetting } from './get-remote-support-setting';

export function putRemoteSupportSetting(allowed: boolean): Promise<RemoteSupportSetting> {
  return apiFetch<RemoteSupportSetting>('/api/organization/remote-support', { method: 'PUT', body: { allowed } });
}

/** The setting is read again after a change; `onError` shows a refusal. */
export function usePutRemoteSupportSetting(onError: (err: unknown) => void) {
  const queries = useQueryClient();
  return useMutation({
    mutationFn: putRemoteSupportSetting,
    onSuccess: () => queries.invalidateQueries({ queryKey: remoteSupportSettingQueryOptions().queryKey }),
    onError,
  });
}
