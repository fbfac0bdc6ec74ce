// GET /api/crew-time/team-stats (everyone's hours), /api/crew-time/stats with a user (that
// person's days) and without (the caller's own total).
import { queryOptions, useQuery } from '@tanstack/react-query';
import { apiFetch } from '../../core/api/api-fetch';
import { kCrewTimeKey } from './crew-session-keys';

export interface TeamHours {
  user_id: string;
  first_name: string | null;
  last_name: string | null;
  email: string | null;
  days_worked: number;
  sessions_count: number;
  total_hours: number;
}

export interface DayHours {
  day: string;
  boat_id: string;
  boat_name: string | null;
  sessions: number;
  hours: number;
}

export function teamStatsQueryOptions(from: string, to: string) {
  return queryOptions({
    queryKey: [...kCrewTimeKey, 'team', from, to] as const,
    queryFn: async () => (await apiFetch<{ users: TeamHours[] }>('/api/crew-time/team-stats', { query: { from, to } })).users ?? [],
  });
}

export function userStatsQueryOptions(userId: string, from: string, to: string, deviceBoat: string | null) {
  return queryOptions({
    queryKey: [...kCrewTimeKey, 'user', userId, from, to, deviceBoat] as const,
    queryFn: async () => {
      const days = (await apiFetch<{ per_day: DayHours[] }>('/api/crew-time/stats', { query: { user_id: userId, from, to } })).per_day ?? [];
      return deviceBoat ? days.filter((d) => d.boat_id === deviceBoat) : days;
    },
  });
}

export function ownStatsQueryOptions(from: string, to: string) {
  return queryOptions({
    queryKey: [...kCrewTimeKey, 'me', from, to] as const,
    queryFn: () => apiFetch<{ total_hours: number; days_worked: number }>('/api/crew-time/stats', { query: { from, to } }),
  });
}

export const useTeamStats = (from: string, to: string) => useQuery(teamStatsQueryOptions(from, to));
export const useUserStats = (userId: string, from: string, to: string, deviceBoat: string | null) => useQuery(userStatsQueryOptions(userId, from, to, deviceBoat));
export const useOwnStats = (from: string, to: string) => useQuery(ownStatsQueryOptions(from, to));
