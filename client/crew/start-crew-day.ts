// Opening a crew day. A day closed earlier the same Paris day on the boat (not by a relay) is
// either resumed or followed by a new one: the question is asked before sending when the last
// session tells it, otherwise the service decides ("ask") and its CREW_DAY_CLOSED_TODAY brings
// the question. Offline the opening never asks the service: "new" unless already answered.
// What a write keeps for a later replay differs from what it sends at once: the queued form
// carries the chosen instant whatever it is and never "ask" (a refused replay would be lost).
import { ApiError } from '../core/api/api-error';
import type { OfflineMutateResult } from '../core/offline/offline';
import type { CrewSession, OpeningBody, ResumeMode } from './crew-types';
import { liveInstant, parisDate } from './crew-times';

export type ResumeAnswer = Exclude<ResumeMode, 'ask'>;

export interface StartCrewDayDeps {
  isOnline(): boolean;
  now(): Date;
  /** The same-day question, with the closing instant when known; null when left unanswered. */
  ask(endedAt: string | null): Promise<ResumeAnswer | null>;
  /** Sends `live` at once, or keeps `queued` for the replay. */
  send(live: OpeningBody, queued: OpeningBody): Promise<OfflineMutateResult<unknown>>;
}

export interface CrewDayOpening {
  body: Omit<OpeningBody, 'started_at' | 'resume_mode'>;
  /** The start the user chose (the reference time of the same-day rule). */
  startedAt: Date;
  /** The boat's latest session; null for an edit of the open session (no question). */
  lastSession: CrewSession | null | undefined;
}

export const kDayClosedToday = 'CREW_DAY_CLOSED_TODAY';

/** The last session was closed, not by a relay, and started on the reference time's Paris day. */
export function asksBeforeSending(last: CrewSession | null | undefined, reference: Date): boolean {
  return !!last && !!last.ended_at && last.end_reason !== 'crew_relay' && parisDate(last.started_at) === parisDate(reference);
}

/** The live and the queued forms of an opening with its resume mode. */
export function openingBodies(opening: CrewDayOpening, mode: ResumeMode, now: Date): { live: OpeningBody; queued: OpeningBody } {
  const started = liveInstant(opening.startedAt, now);
  const live: OpeningBody = { ...opening.body, ...(started ? { started_at: started } : {}), resume_mode: mode };
  const queued: OpeningBody = { ...opening.body, started_at: opening.startedAt.toISOString(), resume_mode: mode === 'ask' ? 'new' : mode };
  return { live, queued };
}

function closingTime(err: ApiError): string | null {
  const value = err.details?.ended_at;
  return typeof value === 'string' ? value : null;
}

/** The opening sent or queued; null when the same-day question was closed unanswered. */
export async function startCrewDay(deps: StartCrewDayDeps, opening: CrewDayOpening): Promise<OfflineMutateResult<unknown> | null> {
  const sendWith = (mode: ResumeMode | null) => {
    if (mode === null) return Promise.resolve(null);
    const { live, queued } = openingBodies(opening, mode, deps.now());
    return deps.send(live, queued);
  };
  const last = opening.lastSession;
  if (asksBeforeSending(last, opening.startedAt)) return sendWith(await deps.ask(last?.ended_at ?? null));
  try {
    return await sendWith(deps.isOnline() ? 'ask' : 'new');
  } catch (err) {
    if (!(err instanceof ApiError) || err.code !== kDayClosedToday) throw err;
    return sendWith(await deps.ask(closingTime(err)));
  }
}
