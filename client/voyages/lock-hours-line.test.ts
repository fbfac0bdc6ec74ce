import { describe, expect, it } from 'vitest';
import { lockHoursLine } from './lock-hours-line';

describe('lock opening hours', () => {
  it.each([
    [{ is_24h: true, closed: true }, { key: 'voyages.route.open_24h', closed: false }],
    [{ closed: true }, { key: 'voyages.route.closed_today', closed: true }],
    [{ open_from: '07:00', open_to: '19:00', windows: [{ start: '07:00', end: '19:00', status: 'Service COMMERCIAL' }] }, { key: null, text: '07:00–19:00', commercial: true, tip: '07:00–19:00 · Service COMMERCIAL' }],
  ])('%o', (hours, expected) => {
    expect(lockHoursLine(hours)).toMatchObject(expected);
  });
  it('says nothing without both bounds', () => {
    expect(lockHoursLine({ open_from: '07:00' })).toBeNull();
    expect(lockHoursLine(null)).toBeNull();
  });
});
