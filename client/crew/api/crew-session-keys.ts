// The cache keys of a boat's crew session reads, and what a session write refreshes.
import { invalidate } from '../../core/api/invalidate';

export const kCrewSessionKey = ['crew-session'] as const;
export const kCrewTimeKey = ['crew-time'] as const;

export const crewSessionKey = (part: 'current' | 'last' | 'pauses' | 'history', boatId: string) => [...kCrewSessionKey, part, boatId] as const;

export const sessionPath = (boatId: string) => `/api/boats/${encodeURIComponent(boatId)}/crew-session`;

/** After a start, a close or a change: the boat's current, last, pauses and history entries. */
export async function refreshCrewSession(boatId: string, closed = false): Promise<void> {
  await Promise.all([
    ...(['current', 'last', 'pauses', 'history'] as const).map((part) => invalidate(crewSessionKey(part, boatId))),
    ...(closed ? [invalidate(kCrewTimeKey)] : []),
  ]);
}
