// A voyage card: its month key and date line, the list's statuses, the actions it offers.
import type { Voyage } from './voyage-types';

/** The voyage's most telling date: arrival (actual, then planned), departure, else creation. */
export function voyageDate(voyage: Voyage): string | null {
  return voyage.arrival_actual_at ?? voyage.arrival_planned_at ?? voyage.departure_actual_at ?? voyage.departure_planned_at ?? voyage.created_at ?? null;
}

/** "YYYY-MM" of the voyage's most telling date, or null when it has none. */
export function voyageMonthKey(voyage: Voyage): string | null {
  const date = voyageDate(voyage);
  return date ? date.slice(0, 7) : null;
}

const instantOf = (iso: string | null | undefined) => {
  const time = iso ? Date.parse(iso) : Number.NaN;
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
};

/**
 * The list's order: newest first by the voyage's most telling date (the one its month is taken
 * from), then by creation; voyages without any date last.
 */
export function sortNewestFirst(voyages: readonly Voyage[]): Voyage[] {
  return [...voyages].sort((a, b) => instantOf(voyageDate(b)) - instantOf(voyageDate(a)) || instantOf(b.created_at) - instantOf(a.created_at));
}

/** The month choices: the service's list, else the loaded voyages' months, newest first. */
export function monthChoices(serviceMonths: readonly string[] | undefined, voyages: readonly Voyage[]): string[] {
  if (serviceMonths && serviceMonths.length > 0) return [...serviceMonths];
  const keys = new Set(voyages.map(voyageMonthKey).filter((m): m is string => !!m));
  return [...keys].sort().reverse();
}

export interface DateLine {
  first: string | null;
  second: string | null;
  planned: boolean;
}

const dayOf = (iso: string | null) => (iso ? iso.slice(0, 10) : null);

/** The card's dates: first and second (null when the same day or absent), and whether planned. */
export function voyageDateLine(voyage: Voyage): DateLine {
  const first = voyage.departure_actual_at ?? voyage.departure_planned_at;
  const second = voyage.arrival_actual_at ?? voyage.arrival_planned_at;
  const planned = first ? !voyage.departure_actual_at : !!second && !voyage.arrival_actual_at;
  const sameDay = first && second && dayOf(first) === dayOf(second);
  return { first: first ?? second, second: first && !sameDay ? second : null, planned };
}

export type ListStatus = 'all' | 'planned' | 'in_progress' | 'completed' | 'cancelled';
export const kListStatuses: readonly ListStatus[] = ['all', 'planned', 'in_progress', 'completed', 'cancelled'];

export function isListStatus(value: unknown): value is ListStatus {
  return typeof value === 'string' && (kListStatuses as readonly string[]).includes(value);
}

/**
 * The initial status filter: the page URL's (a link, or the page reloaded: the list keeps its
 * filters in its URL), then the remembered one.
 */
export function initialStatus(urlStatus: string | null, stored: string | null): ListStatus {
  if (isListStatus(urlStatus)) return urlStatus;
  return isListStatus(stored) ? stored : 'all';
}

export interface VoyageActions {
  edit: boolean;
  duplicate: boolean;
  start: boolean;
  end: boolean;
  cancel: boolean;
}

export function voyageActions(voyage: Voyage, can: (permission: string) => boolean): VoyageActions {
  const own = !voyage.is_chartered;
  return {
    edit: own && can('voyage:update'),
    duplicate: own && can('voyage:create'),
    start: own && voyage.status === 'planned' && can('voyage:start'),
    end: own && voyage.status === 'in_progress' && can('voyage:end'),
    cancel: own && voyage.status === 'planned' && can('voyage:cancel'),
  };
}
