import { describe, expect, it } from 'vitest';
import { itineraryRows, type ItineraryRow } from './itinerary-rows';
import type { ItineraryStop, PlannedLock } from './voyage-types';

const lock = (id: string, segment: number | null): PlannedLock => ({ id, sequence_order: 0, lock_name: id, segment_index: segment });
const stop = (id: string, segment: number, eta: string | null): ItineraryStop => ({ id, sequence: segment + 1, stop_type: 'loading', port: id, segment_index: segment, eta });
const ports = { departure: 'Gennevilliers', arrival: 'Rouen' };
const names = (rows: ItineraryRow[]) => rows.map((r) => (r.kind === 'lock' ? r.lock.id : r.kind === 'stop' ? `@${r.stop.id}` : r.kind));

describe('itinerary timeline', () => {
  it.each([
    ['a stop after its leg\'s locks', [lock('Chatou', 0), lock('Andrésy', 1)], [stop('Conflans', 0, 'x')], ['departure', 'Chatou', '@Conflans', 'Andrésy', 'arrival']],
    ['stops with no lock between them', [lock('Andrésy', 2)], [stop('A', 0, null), stop('B', 1, null)], ['departure', '@A', '@B', 'Andrésy', 'arrival']],
    ['a stop on the last leg end', [lock('Chatou', 0)], [stop('Conflans', 0, null)], ['departure', 'Chatou', '@Conflans', 'arrival']],
    ['a lock added by hand stays in its place', [lock('Chatou', 0), lock('Moulin', null), lock('Andrésy', 1)], [stop('Conflans', 0, null)], ['departure', 'Chatou', 'Moulin', '@Conflans', 'Andrésy', 'arrival']],
    ['no locks', [], [stop('Conflans', 0, null)], ['departure', '@Conflans', 'arrival']],
  ])('%s', (_label, locks, stops, expected) => {
    expect(names(itineraryRows(locks, { stops }, ports))).toEqual(expected);
  });

  it('keeps the times the service gave', () => {
    const rows = itineraryRows([lock('Andrésy', 1)], {
      departure_at: '2026-05-04T06:00:00.000Z', departure_is_actual: true, arrival_eta: '2026-05-04T18:30:00.000Z',
      stops: [stop('Conflans', 0, '2026-05-04T09:00:00.000Z')],
    }, ports);
    expect(rows[0]).toEqual({ kind: 'departure', port: 'Gennevilliers', at: '2026-05-04T06:00:00.000Z', actual: true });
    expect(rows[1]).toMatchObject({ kind: 'stop', stop: { eta: '2026-05-04T09:00:00.000Z' } });
    expect(rows[3]).toEqual({ kind: 'arrival', port: 'Rouen', eta: '2026-05-04T18:30:00.000Z' });
  });
});
