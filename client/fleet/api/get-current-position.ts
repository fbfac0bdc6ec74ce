// GET /api/boats/:id/current-position.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { useLiveChannelConnected } from '../../core/shell/live-channel-state';
import type { CurrentPosition } from '../fleet-types';

export function getCurrentPosition(boatId: string): Promise<CurrentPosition> {
  return apiFetch<CurrentPosition>(`/api/boats/${encodeURIComponent(boatId)}/current-position`);
}

export function currentPositionQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['boat', boatId, 'current-position'] as const, queryFn: () => getCurrentPosition(boatId), retry: false });
}

/** Every 15 seconds, or every minute while the live channel is connected. */
export function useCurrentPosition(boatId: string) {
  const live = useLiveChannelConnected();
  return useQuery({ ...currentPositionQueryOptions(boatId), refetchInterval: live ? 60_000 : 15_000 });
}
