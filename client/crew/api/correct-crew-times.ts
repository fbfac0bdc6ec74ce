// The history's time corrections: PATCH …/crew-session/{sessionId}/times, …/members/{userId}/times
// and …/pauses/{pauseId}/times. Every cached crew-session entry is read again afterwards.
import { apiFetch } from '../../core/api/api-fetch';
import { invalidate } from '../../core/api/invalidate';
import { kCrewSessionKey, sessionPath } from './crew-session-keys';

export type TimeTarget =
  | { kind: 'session'; sessionId: string; field: 'started_at' | 'ended_at' }
  | { kind: 'member'; sessionId: string; userId: string; field: 'joined_at' }
  | { kind: 'pause'; pauseId: string; field: 'started_at' | 'ended_at' };

function targetPath(boatId: string, target: TimeTarget): string {
  const base = sessionPath(boatId);
  if (target.kind === 'session') return `${base}/${encodeURIComponent(target.sessionId)}/times`;
  if (target.kind === 'member') return `${base}/${encodeURIComponent(target.sessionId)}/members/${encodeURIComponent(target.userId)}/times`;
  return `${base}/pauses/${encodeURIComponent(target.pauseId)}/times`;
}

export async function correctCrewTime(boatId: string, target: TimeTarget, at: Date): Promise<void> {
  await apiFetch(targetPath(boatId, target), { method: 'PATCH', body: { [target.field]: at.toISOString() } });
  await invalidate(kCrewSessionKey);
}
