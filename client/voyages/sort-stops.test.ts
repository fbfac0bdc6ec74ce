import { describe, expect, it } from 'vitest';
import { sortStops } from './sort-stops';
import type { VoyageStop } from './voyage-types';

describe('stop orders', () => {
  const stop = (id: string, sequence: number, stop_type: VoyageStop['stop_type'], planned_at: string | null = null): VoyageStop => ({ id, sequence, stop_type, port: id, planned_at });
  const stops = [stop('a', 1, 'unloading', '2026-03-03T08:00:00Z'), stop('b', 2, 'loading'), stop('c', 3, 'transit', '2026-03-01T08:00:00Z'), stop('d', 4, 'loading', '2026-03-01T08:00:00Z')];
  it.each([
    ['sequence', ['a', 'b', 'c', 'd']],
    ['planned', ['c', 'd', 'a', 'b']],
    ['type', ['b', 'd', 'c', 'a']],
  ] as const)('%s order', (order, ids) => {
    expect(sortStops(stops, order).map((s) => s.id)).toEqual(ids);
  });
});
