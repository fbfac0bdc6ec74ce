// POST /api/boats/{boatId}/crew-session/close through the offline queue. The leaving place when
// given; the chosen end past 60 s of now when sent at once, always when kept for a replay.
import { offlineMutate, type OfflineMutateResult } from '../../core/offline/offline';
import type { ClosingBody } from '../crew-types';
import { liveInstant } from '../crew-times';
import { refreshCrewSession, sessionPath } from './crew-session-keys';

export function closingBodies(place: string, endedAt: Date, now: Date): { live: ClosingBody; queued: ClosingBody } {
  const trimmed = place.trim();
  const where = trimmed ? { end_location_name: trimmed } : {};
  const live = liveInstant(endedAt, now);
  return { live: { ...where, ...(live ? { ended_at: live } : {}) }, queued: { ...where, ended_at: endedAt.toISOString() } };
}

export async function closeCrewSession(boatId: string, place: string, endedAt: Date, label: string): Promise<OfflineMutateResult<unknown>> {
  const { live, queued } = closingBodies(place, endedAt, new Date());
  try {
    return await offlineMutate('POST', `${sessionPath(boatId)}/close`, live, label, undefined, queued);
  } finally {
    await refreshCrewSession(boatId, true);
  }
}
