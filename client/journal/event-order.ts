// The journal's order: ascending time; at equal times the start first and the end last, others
// in the order they came.
import type { VoyageEvent } from '../voyages';

const rank = (e: VoyageEvent) => (e.event_type === 'voyage_start' ? 0 : e.event_type === 'voyage_end' ? 2 : 1);
const time = (e: VoyageEvent) => {
  const t = Date.parse(e.event_at ?? '');
  return Number.isNaN(t) ? 0 : t;
};

export function compareEvents(a: VoyageEvent, b: VoyageEvent): number {
  return time(a) - time(b) || rank(a) - rank(b);
}

/** The journal with `event` added at its place; the list given is left as it is. */
export function insertEvent(events: readonly VoyageEvent[] | undefined, event: VoyageEvent): VoyageEvent[] {
  return [...(events ?? []), event].sort(compareEvents);
}

/** Provisional entries exist only in this page's cache until the service's list replaces them. */
export const isProvisional = (e: VoyageEvent) => (e.id ?? '').startsWith('optimistic-');
/** Fuel refills and barge movements come from their own records and are not edited here. */
export const isForeignEntry = (e: VoyageEvent) => /^(fuel-refill|voyage-barge):/.test(e.id ?? '');
export const canEditEntry = (e: VoyageEvent) => !isProvisional(e) && !isForeignEntry(e);
export const canDeleteEntry = (e: VoyageEvent) =>
  !isProvisional(e) && e.event_type !== 'voyage_start' && e.event_type !== 'voyage_end' && !(e.id ?? '').startsWith('voyage-barge:');
