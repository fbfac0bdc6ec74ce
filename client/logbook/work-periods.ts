// A crew member's hours of one logbook day as minutes from the day's midnight (0 to 1440): the
// work periods derived from what the service answers, the time fields of the member dialog and
// how durations, clock times and rest ranges are written.
import type { LogbookCrewMember, MinuteRange } from './logbook-types';

export const kDayMinutes = 1440;
export const kMaxPeriods = 8;

/**
 * The work periods that complement the rest ranges within the day: valid ranges sorted by start,
 * a work range before each rest range that starts after the point reached, the point moved to
 * the furthest rest end, and a last range up to midnight.
 */
export function complementOfRest(rest: readonly MinuteRange[]): MinuteRange[] {
  const sorted = rest.filter((r) => r.to_min > r.from_min).sort((a, b) => a.from_min - b.from_min);
  const work: MinuteRange[] = [];
  let point = 0;
  for (const range of sorted) {
    if (range.from_min > point) work.push({ from_min: point, to_min: range.from_min });
    point = Math.max(point, range.to_min);
  }
  if (point < kDayMinutes) work.push({ from_min: point, to_min: kDayMinutes });
  return work;
}

/** Minutes of `instant` from the local midnight of `day` ("YYYY-MM-DD"), clamped to the day. */
export function minutesInDay(instant: string, day: string): number | null {
  const at = new Date(instant);
  const [y, m, d] = day.slice(0, 10).split('-').map(Number);
  const midnight = new Date(y, m - 1, d);
  if (Number.isNaN(at.getTime()) || Number.isNaN(midnight.getTime())) return null;
  const minutes = Math.round((at.getTime() - midnight.getTime()) / 60_000);
  return Math.min(kDayMinutes, Math.max(0, minutes));
}

/** The periods the member dialog starts from for an existing member. */
export function periodsOfMember(member: Pick<LogbookCrewMember, 'rest_periods' | 'work_start' | 'work_end'>, day: string): MinuteRange[] {
  if (member.rest_periods && member.rest_periods.length > 0) return complementOfRest(member.rest_periods);
  if (!member.work_start) return [];
  const from = minutesInDay(member.work_start, day);
  const to = member.work_end ? minutesInDay(member.work_end, day) : kDayMinutes;
  return from !== null && to !== null && to > from ? [{ from_min: from, to_min: to }] : [];
}

/**
 * A typed time "H:MM" or "HH:MM" (hours at most 24, minutes at most 59) as minutes; null when it
 * is not one. An end typed 00:00 is midnight at the end of the day (1440).
 */
export function parseTimeField(text: string, isEnd: boolean): number | null {
  const match = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 24 || minutes > 59) return null;
  const total = hours * 60 + minutes;
  if (total > kDayMinutes) return null;
  return isEnd && total === 0 ? kDayMinutes : total;
}

/** Minutes as "HH:MM" for a time field (1440 as "24:00"). */
export function timeFieldText(minutes: number): string {
  return `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}

/** The period "Ajouter une plage" adds: 06:00–18:00 first, 14:00–18:00 after. */
export function nextPeriod(existing: readonly MinuteRange[]): MinuteRange {
  return existing.length === 0 ? { from_min: 360, to_min: 1080 } : { from_min: 840, to_min: 1080 };
}

export function workMinutes(periods: readonly MinuteRange[]): number {
  return periods.reduce((sum, p) => sum + Math.max(0, p.to_min - p.from_min), 0);
}

/** The index of the first period whose end is not after its start, else -1. */
export function firstInvalidPeriod(periods: readonly MinuteRange[]): number {
  return periods.findIndex((p) => !(p.to_min > p.from_min));
}

/** "8h05"; "—" when unknown. */
export function formatDuration(minutes: number | null | undefined): string {
  if (minutes === null || minutes === undefined || !Number.isFinite(minutes)) return '—';
  const whole = Math.round(minutes);
  return `${Math.floor(whole / 60)}h${String(whole % 60).padStart(2, '0')}`;
}

/** A clock time of the day in minutes as "6h00" (1440 as "24h00"). */
export function formatClockMinutes(minutes: number): string {
  return `${Math.floor(minutes / 60)}h${String(minutes % 60).padStart(2, '0')}`;
}

/** A local clock time of an instant, the colon replaced by "h". */
export function formatClock(instant: string | null | undefined, locale: string): string {
  if (!instant) return '';
  const date = new Date(instant);
  if (Number.isNaN(date.getTime())) return '';
  return new Intl.DateTimeFormat(locale, { hour: '2-digit', minute: '2-digit', hour12: false }).format(date).replace(':', 'h');
}

/** Rest ranges as "0h00 → 6h00  ·  22h00 → 24h00". */
export function formatRestRanges(ranges: readonly MinuteRange[] | null | undefined): string {
  return (ranges ?? []).map((r) => `${formatClockMinutes(r.from_min)} → ${formatClockMinutes(r.to_min)}`).join('  ·  ');
}

/** Periods as "06:00–18:00, 19:00–24:00" for the copy list. */
export function formatPeriods(periods: readonly MinuteRange[]): string {
  return periods.map((p) => `${timeFieldText(p.from_min)}–${timeFieldText(p.to_min)}`).join(', ');
}

/** The first and last day ("YYYY-MM-DD") of the month of `year` and `month` (1 to 12). */
export function monthBounds(year: number, month: number): { from: string; to: string } {
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const mm = String(month).padStart(2, '0');
  return { from: `${year}-${mm}-01`, to: `${year}-${mm}-${String(last).padStart(2, '0')}` };
}

/** One month later (+1) or earlier (−1). */
export function shiftMonth(year: number, month: number, step: 1 | -1): { year: number; month: number } {
  const index = year * 12 + (month - 1) + step;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}
