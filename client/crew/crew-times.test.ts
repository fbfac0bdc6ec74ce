import { describe, expect, it } from 'vitest';
import { hoursText, notAfterNow, openHours, parisDate, sessionDuration, type DurationText } from './crew-times';

const now = new Date('2026-03-14T18:00:00.000Z');

describe('crew day times', () => {
  it.each<[string, string | null, DurationText]>([
    ['2026-03-14T17:35:30.000Z', null, { key: 'minutes', count: 24 }],
    ['2026-03-14T15:00:00.000Z', '2026-03-14T17:00:00.000Z', { key: 'hours', count: 2 }],
    ['2026-03-14T06:10:00.000Z', '2026-03-14T14:15:00.000Z', { key: 'hours_minutes', h: 8, m: '05' }],
  ])('a session from %s to %s lasts %j', (start, end, text) => {
    expect(sessionDuration(start, end, now)).toEqual(text);
  });

  it.each<[number, DurationText]>([
    [1.999, { key: 'hours', count: 2 }],
    [0.25, { key: 'minutes', count: 15 }],
    [7.5, { key: 'hours_minutes', h: 7, m: '30' }],
    [10.0833, { key: 'hours_minutes', h: 10, m: '05' }],
  ])('writes %s decimal hours as %j', (hours, text) => {
    expect(hoursText(hours)).toEqual(text);
  });

  it('counts the whole hours a day has been open, and refuses a time after the current minute', () => {
    expect(openHours('2026-03-14T03:30:00.000Z', now)).toBe(14);
    expect(openHours('2026-03-14T01:59:00.000Z', now)).toBe(16);
    expect(notAfterNow(new Date('2026-03-14T18:00:30.000Z'), now)).not.toBeNull();
    expect(notAfterNow(new Date('2026-03-14T18:05:00.000Z'), now)).toBeNull();
  });

  it('counts the day in Paris, not in UTC', () => {
    expect(parisDate('2026-03-14T23:30:00.000Z')).toBe('2026-03-15');
    expect(parisDate('2026-07-14T21:59:00.000Z')).toBe('2026-07-14');
  });
});
