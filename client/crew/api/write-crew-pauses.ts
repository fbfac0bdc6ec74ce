// Pauses and replacements of the open session, sent directly: POST …/crew-session/pauses (the
// crew's with a reason, a member's with the member), PATCH …/pauses/{pauseId} (ends it) and
// POST …/members/replace.
import { apiFetch } from '../../core/api/api-fetch';
import { refreshCrewSession, sessionPath } from './crew-session-keys';

/** The reason a crew pause is recorded with, whatever the interface language. */
export const kCrewPauseReason = 'Pause équipe';

async function thenRefresh(boatId: string, work: Promise<unknown>): Promise<void> {
  try {
    await work;
  } finally {
    await refreshCrewSession(boatId);
  }
}

export function startPause(boatId: string, body: { reason: string } | { member_user_id: string }): Promise<void> {
  return thenRefresh(boatId, apiFetch(`${sessionPath(boatId)}/pauses`, { method: 'POST', body }));
}

export function endPause(boatId: string, pauseId: string): Promise<void> {
  return thenRefresh(boatId, apiFetch(`${sessionPath(boatId)}/pauses/${encodeURIComponent(pauseId)}`, { method: 'PATCH', body: {} }));
}

export function replaceMember(boatId: string, fromUserId: string, toUserId: string): Promise<void> {
  return thenRefresh(boatId, apiFetch(`${sessionPath(boatId)}/members/replace`, { method: 'POST', body: { from_user_id: fromUserId, to_user_id: toUserId } }));
}
