// Instants of the crew day: the Europe/Paris calendar day, the chosen instants a write sends, and
// the open session's age and durations.

export const kParisZone = 'Europe/Paris';
/** A chosen instant closer to now than this is left to the service's own clock. */
export const kSameInstantMs = 60_000;

const parisDay = new Intl.DateTimeFormat('en-CA', { timeZone: kParisZone, year: 'numeric', month: '2-digit', day: '2-digit' });

/** "YYYY-MM-DD" of an instant in Europe/Paris. */
export function parisDate(instant: Date | string): string {
  return parisDay.format(typeof instant === 'string' ? new Date(instant) : instant);
}

/**
 * The chosen instant as a live write sends it: only when it differs from now by more than 60
 * seconds (otherwise the service stamps its own time). A queued write always carries it.
 */
export function liveInstant(chosen: Date, now: Date): string | undefined {
  return Math.abs(chosen.getTime() - now.getTime()) > kSameInstantMs ? chosen.toISOString() : undefined;
}

/** Whole hours an open session has lasted at `now`. */
export function openHours(startedAt: string, now: Date): number {
  return Math.max(0, Math.floor((now.getTime() - new Date(startedAt).getTime()) / 3_600_000));
}

export type DurationText = { key: 'minutes'; count: number } | { key: 'hours'; count: number } | { key: 'hours_minutes'; h: number; m: string };

/** A session's duration: whole minutes from start to end (or now), as the history writes it. */
export function sessionDuration(startedAt: string, endedAt: string | null, now: Date): DurationText {
  const end = endedAt ? new Date(endedAt) : now;
  const minutes = Math.max(0, Math.floor((end.getTime() - new Date(startedAt).getTime()) / 60_000));
  if (minutes < 60) return { key: 'minutes', count: minutes };
  if (minutes % 60 === 0) return { key: 'hours', count: minutes / 60 };
  return { key: 'hours_minutes', h: Math.floor(minutes / 60), m: String(minutes % 60).padStart(2, '0') };
}

/** Decimal hours as the team screen writes them; the rounded minutes carry into the hour. */
export function hoursText(hours: number): DurationText {
  const total = Math.round(Math.max(0, hours) * 60);
  const h = Math.floor(total / 60);
  const m = total % 60;
  if (h === 0) return { key: 'minutes', count: m };
  if (m === 0) return { key: 'hours', count: h };
  return { key: 'hours_minutes', h, m: String(m).padStart(2, '0') };
}

/** A local date-time field's value ("YYYY-MM-DDTHH:MM") for an instant. */
export function localInputValue(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** The chosen instant, or null when it lies after the current minute. */
export function notAfterNow(chosen: Date | null, now: Date = new Date()): Date | null {
  return chosen && chosen.getTime() < now.getTime() + 60_000 ? chosen : null;
}

/** The instant of a local date-time field's value; null when empty or invalid. */
export function fromLocalInput(value: string): Date | null {
  if (!value) return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}
