// The voyage screen's suggestion to open or close the crew day, from the voyage's events replayed
// in time order: stops ("mooring", "night_stop", "arrival", "voyage_end"), moves ("mooring_end",
// "voyage_start", "lock_in") and the loading and unloading flags.

export interface TimedEvent {
  event_type: string;
  event_at?: string | null;
}

export type PointageSuggestion = { kind: 'open'; at: string; id: string } | { kind: 'close'; at: string; id: string };

export const kSuggestionWindowMs = 12 * 3_600_000;

const kStops = new Set(['mooring', 'night_stop', 'arrival', 'voyage_end']);
const kMoves = new Set(['mooring_end', 'voyage_start', 'lock_in']);
const kOpeners = new Set(['voyage_start', 'mooring_end']);

interface Replay {
  moving: boolean;
  stoppedAt: number | null;
  loading: boolean;
  unloading: boolean;
  lastAt: number | null;
}

function timed(events: readonly TimedEvent[]): { type: string; at: number; text: string }[] {
  return events
    .map((e) => ({ type: e.event_type, text: e.event_at ?? '', at: e.event_at ? Date.parse(e.event_at) : Number.NaN }))
    .filter((e) => Number.isFinite(e.at))
    .sort((a, b) => a.at - b.at);
}

function replay(events: ReturnType<typeof timed>): Replay {
  const state: Replay = { moving: false, stoppedAt: null, loading: false, unloading: false, lastAt: null };
  for (const event of events) {
    state.lastAt = event.at;
    if (kStops.has(event.type)) {
      state.moving = false;
      state.stoppedAt = event.at;
      if (event.type === 'voyage_end') state.loading = state.unloading = false;
    } else if (kMoves.has(event.type)) {
      state.moving = true;
      state.stoppedAt = null;
    }
    if (event.type === 'loading_start') state.loading = true;
    if (event.type === 'loading_end') state.loading = false;
    if (event.type === 'unloading_start') state.unloading = true;
    if (event.type === 'unloading_end') state.unloading = false;
  }
  return state;
}

/**
 * What to suggest at `now`: with no open session, opening at the first start or mooring end of
 * the last 12 hours (else their first event) while the boat moves; with a session open since
 * `sessionStartedAt`, closing at the stop's time once the boat is stopped, neither loading nor
 * unloading, the stop at most 12 hours old and not before the session's start. A suggestion's
 * id is its day for an opening and its instant for a closing.
 */
export function suggestPointage(events: readonly TimedEvent[], sessionStartedAt: string | null, now: Date): PointageSuggestion | null {
  const list = timed(events);
  const state = replay(list);
  const since = now.getTime() - kSuggestionWindowMs;
  if (sessionStartedAt === null) {
    if (!state.moving || state.lastAt === null || state.lastAt < since) return null;
    const recent = list.filter((e) => e.at >= since);
    const first = recent.find((e) => kOpeners.has(e.type)) ?? recent[0];
    const at = new Date(first.at).toISOString();
    return { kind: 'open', at, id: `open:${first.text.slice(0, 10)}` };
  }
  if (state.moving || state.stoppedAt === null || state.loading || state.unloading) return null;
  if (state.stoppedAt < since || state.stoppedAt < Date.parse(sessionStartedAt)) return null;
  const at = new Date(state.stoppedAt).toISOString();
  return { kind: 'close', at, id: `close:${at}` };
}
