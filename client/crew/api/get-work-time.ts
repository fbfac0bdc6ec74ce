// GET /api/analytics/work-time: the working-time report from the logbook, open sessions apart.
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import type { WorkTimePerson } from '../work-time-csv';

export interface WorkTimeReport {
  people: WorkTimePerson[];
  totals: { people_count: number; work_hours: number; navigation_hours: number };
  open_sessions: { boat_id: string; boat_name: string | null; count: number; oldest_started_at: string }[];
}

export function workTimeQueryOptions(from: string, to: string, boatId: string | null) {
  return queryOptions({
    queryKey: ['analytics', 'work-time', from, to, boatId] as const,
    queryFn: () => apiFetch<WorkTimeReport>('/api/analytics/work-time', { query: { from, to, boat_id: boatId } }),
    staleTime: 5 * 60_000,
    refetchOnWindowFocus: false,
  });
}

export const useWorkTime = (from: string, to: string, boatId: string | null) => useQuery(workTimeQueryOptions(from, to, boatId));
