// The voyage's public tracking link: GET …/tracking-link/info, POST …/tracking-link (send) and
// POST …/tracking-link/revoke, direct calls.
import { queryOptions } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import type { TrackingLinkAnswer, TrackingLinkInfo } from '../journal-types';

const base = (voyageId: string) => `/api/voyages/${encodeURIComponent(voyageId)}/tracking-link`;

export function trackingLinkInfoQueryOptions(voyageId: string) {
  return queryOptions({
    queryKey: ['voyage-tracking-link', voyageId] as const,
    queryFn: () => apiFetch<TrackingLinkInfo>(`${base(voyageId)}/info`),
    staleTime: 0,
  });
}

export interface SendLink {
  email: string;
  also_update_partner: boolean;
  regenerate_token: boolean;
}

export async function sendTrackingLink(voyageId: string, body: SendLink): Promise<TrackingLinkAnswer> {
  try {
    return await apiFetch<TrackingLinkAnswer>(base(voyageId), { method: 'POST', body });
  } finally {
    await invalidate(trackingLinkInfoQueryOptions(voyageId).queryKey);
  }
}

export async function revokeTrackingLink(voyageId: string): Promise<void> {
  await apiFetch(`${base(voyageId)}/revoke`, { method: 'POST' });
  await invalidate(trackingLinkInfoQueryOptions(voyageId).queryKey);
}
