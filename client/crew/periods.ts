// The period choices of the crew hours screens, on the local calendar: each preset's first
// instant (00:00) and last instant (23:59:59.999) at `now`, and the dates sent for it.

export const kPeriodPresets = [
  'today', 'yesterday', 'this_week', 'last_week', 'this_month', 'last_month', 'last_12_months', 'this_year', 'last_year', 'custom',
] as const;
export type PeriodPreset = (typeof kPeriodPresets)[number];

export interface Period {
  from: Date;
  to: Date;
}

const startOfDay = (y: number, m: number, d: number) => new Date(y, m, d, 0, 0, 0, 0);
const endOfDay = (y: number, m: number, d: number) => new Date(y, m, d, 23, 59, 59, 999);

/** The preset's bounds at `now`; "custom" reads the two dates ("YYYY-MM-DD"), null until both are valid. */
export function periodOf(preset: PeriodPreset, now: Date, custom?: { from: string; to: string }): Period | null {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const monday = d - ((now.getDay() + 6) % 7);
  switch (preset) {
    case 'today':
      return { from: startOfDay(y, m, d), to: endOfDay(y, m, d) };
    case 'yesterday':
      return { from: startOfDay(y, m, d - 1), to: endOfDay(y, m, d - 1) };
    case 'this_week':
      return { from: startOfDay(y, m, monday), to: endOfDay(y, m, d) };
    case 'last_week':
      return { from: startOfDay(y, m, monday - 7), to: endOfDay(y, m, monday - 1) };
    case 'this_month':
      return { from: startOfDay(y, m, 1), to: endOfDay(y, m, d) };
    case 'last_month':
      return { from: startOfDay(y, m - 1, 1), to: endOfDay(y, m, 0) };
    case 'last_12_months':
      return { from: startOfDay(y, m - 11, 1), to: endOfDay(y, m, d) };
    case 'this_year':
      return { from: startOfDay(y, 0, 1), to: endOfDay(y, m, d) };
    case 'last_year':
      return { from: startOfDay(y - 1, 0, 1), to: endOfDay(y - 1, 11, 31) };
    case 'custom': {
      const from = parseDay(custom?.from ?? '');
      const to = parseDay(custom?.to ?? '');
      if (!from || !to) return null;
      const period = { from: startOfDay(from.y, from.m, from.d), to: endOfDay(to.y, to.m, to.d) };
      return period.to < period.from ? null : period;
    }
  }
}

function parseDay(text: string): { y: number; m: number; d: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  if (date.getMonth() !== Number(match[2]) - 1) return null;
  return { y: date.getFullYear(), m: date.getMonth(), d: date.getDate() };
}

/** The local date "YYYY-MM-DD" of an instant. */
export function localDay(date: Date): string {
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}

/** Both bounds on one local day. */
export function isSingleDay(period: Period): boolean {
  return localDay(period.from) === localDay(period.to);
}

/** The current local month, for the profile's own hours. */
export function currentMonth(now: Date): Period {
  return { from: startOfDay(now.getFullYear(), now.getMonth(), 1), to: endOfDay(now.getFullYear(), now.getMonth() + 1, 0) };
}
