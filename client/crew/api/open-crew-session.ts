// POST /api/boats/{boatId}/crew-session through the offline queue: opens a day (startCrewDay
// decides its resume mode), corrects the open one or makes a relay.
import { isOnline, offlineMutate, type OfflineMutateResult } from '../../core/offline/offline';
import type { OpeningBody } from '../crew-types';
import { startCrewDay, type CrewDayOpening, type ResumeAnswer } from '../start-crew-day';
import { refreshCrewSession, sessionPath } from './crew-session-keys';

export async function openCrewSession(
  boatId: string,
  opening: CrewDayOpening,
  label: string,
  ask: (endedAt: string | null) => Promise<ResumeAnswer | null>,
): Promise<OfflineMutateResult<unknown> | null> {
  try {
    return await startCrewDay(
      {
        isOnline,
        now: () => new Date(),
        ask,
        send: (live: OpeningBody, queued: OpeningBody) => offlineMutate('POST', sessionPath(boatId), live, label, undefined, queued),
      },
      opening,
    );
  } finally {
    await refreshCrewSession(boatId);
  }
}
