import { describe, expect, it } from 'vitest';
import { initialStatus, monthChoices, sortNewestFirst, voyageDateLine, voyageMonthKey } from './voyage-card';
import type { Voyage } from './voyage-types';

const voyage = (v: Partial<Voyage>): Voyage => ({
  id: 'v', reference: 'R', status: 'planned', kind: 'voyage', boat_id: 'b', departure_port: null, arrival_port: null,
  departure_planned_at: null, arrival_planned_at: null, departure_actual_at: null, arrival_actual_at: null, created_at: null,
  cargo_type: null, cargo_tonnage_planned: null, container_count: null, fuel_tank_level_start_liters: null, engine_hours_start: null, ...v,
});

describe('voyage cards', () => {
  it.each([
    [{ arrival_actual_at: '2026-03-02T10:00:00Z', departure_planned_at: '2026-02-27T08:00:00Z' }, '2026-03'],
    [{ arrival_planned_at: '2026-04-01T10:00:00Z', departure_actual_at: '2026-03-30T08:00:00Z' }, '2026-04'],
    [{ departure_planned_at: '2026-05-01T08:00:00Z', created_at: '2026-04-20T08:00:00Z' }, '2026-05'],
    [{ created_at: '2026-04-20T08:00:00Z' }, '2026-04'],
    [{}, null],
  ])('month key of %o is %s', (fields, key) => {
    expect(voyageMonthKey(voyage(fields))).toBe(key);
  });

  it('offers the loaded months newest first when the service sends none', () => {
    const list = [voyage({ created_at: '2026-01-05T00:00:00Z' }), voyage({ created_at: '2026-03-05T00:00:00Z' }), voyage({ created_at: '2026-01-09T00:00:00Z' })];
    expect(monthChoices([], list)).toEqual(['2026-03', '2026-01']);
    expect(monthChoices(['2025-12'], list)).toEqual(['2025-12']);
  });

  it.each([
    [{ departure_planned_at: '2026-03-01T08:00:00Z', arrival_planned_at: '2026-03-01T18:00:00Z' }, { second: null, planned: true }],
    [{ departure_actual_at: '2026-03-01T08:00:00Z', arrival_planned_at: '2026-03-03T18:00:00Z' }, { second: '2026-03-03T18:00:00Z', planned: false }],
    [{ arrival_planned_at: '2026-03-03T18:00:00Z' }, { first: '2026-03-03T18:00:00Z', second: null, planned: true }],
  ])('date line of %o', (fields, expected) => {
    expect(voyageDateLine(voyage(fields))).toMatchObject(expected);
  });

  it('sorts newest first by the date the month is taken from, then by creation, undated last', () => {
    const list = [
      voyage({ id: 'undated' }),
      voyage({ id: 'old-arrival', arrival_actual_at: '2026-01-10T10:00:00Z', created_at: '2026-03-01T00:00:00Z' }),
      voyage({ id: 'planned-departure', departure_planned_at: '2026-05-01T08:00:00Z', created_at: '2025-12-01T00:00:00Z' }),
      voyage({ id: 'created-only', created_at: '2026-02-01T00:00:00Z' }),
      voyage({ id: 'same-day-later-created', departure_planned_at: '2026-05-01T08:00:00Z', created_at: '2026-01-01T00:00:00Z' }),
    ];
    expect(sortNewestFirst(list).map((v) => v.id)).toEqual(['same-day-later-created', 'planned-departure', 'created-only', 'old-arrival', 'undated']);
  });

  it('lets a status in the URL win over the remembered one', () => {
    expect(initialStatus('completed', 'planned')).toBe('completed');
    expect(initialStatus('all', 'planned')).toBe('all');
    expect(initialStatus('bogus', 'planned')).toBe('planned');
    expect(initialStatus(null, 'junk')).toBe('all');
  });
});
