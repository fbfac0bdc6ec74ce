import { describe, expect, it } from 'vitest';
import { closingBodies } from './close-crew-session';

const now = new Date('2026-03-14T18:00:00.000Z');

describe('the crew day closing body', () => {
  it.each([
    ['now, no place', '', now, {}, { ended_at: now.toISOString() }],
    ['45 s ago, place trimmed', '  Quai de Poses ', new Date(now.getTime() - 45_000), { end_location_name: 'Quai de Poses' }, { end_location_name: 'Quai de Poses', ended_at: '2026-03-14T17:59:15.000Z' }],
    ['an hour ago', 'Rouen', new Date(now.getTime() - 3_600_000), { end_location_name: 'Rouen', ended_at: '2026-03-14T17:00:00.000Z' }, { end_location_name: 'Rouen', ended_at: '2026-03-14T17:00:00.000Z' }],
  ])('%s: the live body keeps the 60-second rule, the queued one always carries the end', (_name, place, endedAt, live, queued) => {
    expect(closingBodies(place, endedAt, now)).toEqual({ live, queued });
  });
});
