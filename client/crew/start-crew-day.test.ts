import { describe, expect, it } from 'vitest';
import { ApiError } from '../core/api/api-error';
import type { CrewSession, OpeningBody } from './crew-types';
import { startCrewDay, type ResumeAnswer, type StartCrewDayDeps } from './start-crew-day';

const body = { member_user_ids: ['u1', 'u2'], captain_user_id: 'u1', start_location_name: 'Rouen', start_latitude: null, start_longitude: null };

function closed(startedAt: string, endedAt: string, endReason: string | null = 'closed'): CrewSession {
  return { id: 's1', started_at: startedAt, ended_at: endedAt, end_reason: endReason, captain_user_id: 'u1', start_location_name: null, end_location_name: null, members: [] };
}

interface Run {
  deps: StartCrewDayDeps;
  questions: (string | null)[];
  sent: { live: OpeningBody; queued: OpeningBody }[];
}

/** Fake seams: the service's answers in turn ("refuse" gives CREW_DAY_CLOSED_TODAY). */
function run(options: { now: string; online?: boolean; answer?: ResumeAnswer | null; replies?: ('ok' | 'refuse' | 'queued' | 'fail')[] }): Run {
  const questions: (string | null)[] = [];
  const sent: Run['sent'] = [];
  const replies = [...(options.replies ?? ['ok'])];
  const deps: StartCrewDayDeps = {
    isOnline: () => options.online ?? true,
    now: () => new Date(options.now),
    ask: async (endedAt) => {
      questions.push(endedAt);
      return options.answer === undefined ? 'resume' : options.answer;
    },
    send: async (live, queued) => {
      sent.push({ live, queued });
      const reply = replies.shift();
      if (reply === 'refuse') throw new ApiError(409, 'CREW_DAY_CLOSED_TODAY', 'Journée déjà terminée', { ended_at: '2026-03-14T10:30:00.000Z' });
      if (reply === 'fail') throw new ApiError(403, 'FORBIDDEN', 'Interdit');
      return reply === 'queued' ? { status: 'queued' } : { status: 'sent', response: {} };
    },
  };
  return { deps, questions, sent };
}

describe('startCrewDay', () => {
  // Paris is UTC+1 in March: 11:30 Paris = 10:30Z, 14:00 Paris = 13:00Z.
  it.each([
    ['closed at 11:30 today, reopened at 14:00', closed('2026-03-14T06:00:00Z', '2026-03-14T10:30:00Z'), '2026-03-14T13:00:00Z', ['2026-03-14T10:30:00Z'], 'resume'],
    ['closed at 23:30 yesterday', closed('2026-03-13T06:00:00Z', '2026-03-13T22:30:00Z'), '2026-03-14T13:00:00Z', [], 'ask'],
    ['closed today by a relay', closed('2026-03-14T06:00:00Z', '2026-03-14T10:30:00Z', 'crew_relay'), '2026-03-14T13:00:00Z', [], 'ask'],
    ['still open', { ...closed('2026-03-14T06:00:00Z', ''), ended_at: null }, '2026-03-14T13:00:00Z', [], 'ask'],
    ['started yesterday in Paris, 23:30 local', closed('2026-03-13T22:30:00Z', '2026-03-14T02:00:00Z'), '2026-03-14T13:00:00Z', [], 'ask'],
  ])('%s: questions %j, mode sent', async (_name, last, start, questions, mode) => {
    const r = run({ now: start });
    await startCrewDay(r.deps, { body, startedAt: new Date(start), lastSession: last });
    expect(r.questions).toEqual(questions);
    expect(r.sent.map((s) => s.live.resume_mode)).toEqual([mode]);
  });

  it('asks after the service says the day was closed today, and sends again with the answer', async () => {
    const r = run({ now: '2026-03-14T13:00:00Z', answer: 'new', replies: ['refuse', 'ok'] });
    await expect(startCrewDay(r.deps, { body, startedAt: new Date('2026-03-14T13:00:00Z'), lastSession: null })).resolves.toEqual({ status: 'sent', response: {} });
    expect(r.questions).toEqual(['2026-03-14T10:30:00.000Z']);
    expect(r.sent.map((s) => s.live.resume_mode)).toEqual(['ask', 'new']);
  });

  it('raises other refusals without asking, and asks only once', async () => {
    const other = run({ now: '2026-03-14T13:00:00Z', replies: ['fail'] });
    await expect(startCrewDay(other.deps, { body, startedAt: new Date('2026-03-14T13:00:00Z'), lastSession: null })).rejects.toMatchObject({ code: 'FORBIDDEN' });
    expect(other.questions).toEqual([]);
    const asked = run({ now: '2026-03-14T13:00:00Z', replies: ['refuse'] });
    const last = closed('2026-03-14T06:00:00Z', '2026-03-14T10:30:00Z');
    await expect(startCrewDay(asked.deps, { body, startedAt: new Date('2026-03-14T13:00:00Z'), lastSession: last })).rejects.toMatchObject({ code: 'CREW_DAY_CLOSED_TODAY' });
    expect(asked.questions).toHaveLength(1);
  });

  it('offline, opens a new day without asking the service', async () => {
    const r = run({ now: '2026-03-14T13:00:00Z', online: false, replies: ['queued'] });
    await expect(startCrewDay(r.deps, { body, startedAt: new Date('2026-03-14T13:00:00Z'), lastSession: null })).resolves.toEqual({ status: 'queued' });
    expect(r.sent[0].live.resume_mode).toBe('new');
  });

  it.each([
    ['45 s before now', 45_000, false],
    ['2 min before now', 120_000, true],
    ['2 min after now', -120_000, true],
  ])('sends a chosen start %s only past 60 s, and always keeps it for a replay that never asks', async (_name, before, live) => {
    const now = new Date('2026-03-14T13:00:00Z');
    const chosen = new Date(now.getTime() - before);
    const r = run({ now: now.toISOString() });
    await startCrewDay(r.deps, { body, startedAt: chosen, lastSession: null });
    const [{ live: sentLive, queued }] = r.sent;
    expect('started_at' in sentLive).toBe(live);
    if (live) expect(sentLive.started_at).toBe(chosen.toISOString());
    expect(queued).toEqual({ ...body, started_at: chosen.toISOString(), resume_mode: 'new' });
  });

  it('sends nothing when the question is closed unanswered', async () => {
    const before = run({ now: '2026-03-14T13:00:00Z', answer: null });
    const last = closed('2026-03-14T06:00:00Z', '2026-03-14T10:30:00Z');
    await expect(startCrewDay(before.deps, { body, startedAt: new Date('2026-03-14T13:00:00Z'), lastSession: last })).resolves.toBeNull();
    expect(before.sent).toEqual([]);
    const after = run({ now: '2026-03-14T13:00:00Z', answer: null, replies: ['refuse'] });
    await expect(startCrewDay(after.deps, { body, startedAt: new Date('2026-03-14T13:00:00Z'), lastSession: null })).resolves.toBeNull();
    expect(after.sent).toHaveLength(1);
  });

  it('keeps an answer already given in the queued form', async () => {
    const r = run({ now: '2026-03-14T13:00:00Z', answer: 'resume' });
    await startCrewDay(r.deps, { body, startedAt: new Date('2026-03-14T13:00:00Z'), lastSession: closed('2026-03-14T06:00:00Z', '2026-03-14T10:30:00Z') });
    expect(r.sent[0].queued.resume_mode).toBe('resume');
  });
});
