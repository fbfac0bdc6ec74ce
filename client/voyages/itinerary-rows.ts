// The itinerary as one timeline: the departure, the locks in their order with the stops between
// them (a stop ends its leg, after that leg's locks), then the arrival, each with its time.
import type { ItineraryStop, ItinerarySummary, PlannedLock } from './voyage-types';

export type ItineraryRow =
  | { kind: 'departure'; port: string | null; at: string | null; actual: boolean }
  | { kind: 'lock'; lock: PlannedLock; index: number }
  | { kind: 'stop'; stop: ItineraryStop }
  | { kind: 'arrival'; port: string | null; eta: string | null };

/** The rows for the locks in order and the itinerary the service gave with them. */
export function itineraryRows(
  locks: PlannedLock[],
  itinerary: ItinerarySummary | undefined,
  ports: { departure: string | null; arrival: string | null },
): ItineraryRow[] {
  const stops = [...(itinerary?.stops ?? [])].sort((a, b) => a.segment_index - b.segment_index);
  const rows: ItineraryRow[] = [
    { kind: 'departure', port: ports.departure, at: itinerary?.departure_at ?? null, actual: itinerary?.departure_is_actual === true },
  ];
  let next = 0;
  let leg = 0;
  locks.forEach((lock, index) => {
    // A lock typed by hand stays where it was put, on the leg of the lock before it.
    if (typeof lock.segment_index === 'number') leg = Math.max(leg, lock.segment_index);
    while (next < stops.length && stops[next].segment_index < leg) rows.push({ kind: 'stop', stop: stops[next++] });
    rows.push({ kind: 'lock', lock, index });
  });
  while (next < stops.length) rows.push({ kind: 'stop', stop: stops[next++] });
  rows.push({ kind: 'arrival', port: ports.arrival, eta: itinerary?.arrival_eta ?? null });
  return rows;
}
