// GET /api/boats/:id/consumption-profile.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { ConsumptionProfile } from '../fleet-types';

export function getConsumptionProfile(boatId: string): Promise<ConsumptionProfile> {
  return apiFetch<ConsumptionProfile>(`/api/boats/${encodeURIComponent(boatId)}/consumption-profile`);
}

export function consumptionProfileQueryOptions(boatId: string) {
  return queryOptions({ queryKey: ['boat', boatId, 'consumption-profile'] as const, queryFn: () => getConsumptionProfile(boatId), retry: false });
}

export function useConsumption(boatId: string, enabled = true) {
  return useQuery({ ...consumptionProfileQueryOptions(boatId), enabled });
}
