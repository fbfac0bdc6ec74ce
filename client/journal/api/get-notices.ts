// GET /api/voyages/:id/notices: the notices to skippers on the route's fairways, in one language.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { Notices } from '../journal-types';

export function noticesQueryOptions(voyageId: string, lang: string) {
  const code = lang.slice(0, 2).toLowerCase();
  return queryOptions({
    queryKey: ['voyage-notices', voyageId, code] as const,
    queryFn: () => apiFetch<Notices>(`/api/voyages/${encodeURIComponent(voyageId)}/notices?lang=${encodeURIComponent(code)}`),
    staleTime: 300_000,
  });
}
