// GET /api/euris/locks: locks of the waterway register matching a typed text.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';

export interface EurisLock {
  locode: string | null;
  objectName: string;
  waterwayName?: string | null;
}

export async function getEurisLocks(text: string): Promise<EurisLock[]> {
  return (await apiFetch<{ locks?: EurisLock[] }>('/api/euris/locks', { query: { search: text, limit: 15 } })).locks ?? [];
}

export function eurisLocksQueryOptions(text: string) {
  return queryOptions({ queryKey: ['euris-locks-search', text] as const, queryFn: () => getEurisLocks(text), retry: false });
}

/** Asked from three characters on. */
export function useEurisLocks(text: string) {
  return useQuery({ ...eurisLocksQueryOptions(text), enabled: text.length >= 3 });
}
