import { describe, expect, it } from 'vitest';
import {
  complementOfRest, firstInvalidPeriod, formatDuration, formatRestRanges, monthBounds, nextPeriod, parseTimeField, periodsOfMember, shiftMonth,
  workMinutes,
} from './work-periods';

describe('work periods of a logbook member', () => {
  it.each([
    ['night rest at both ends', [{ from_min: 0, to_min: 360 }, { from_min: 1320, to_min: 1440 }], [{ from_min: 360, to_min: 1320 }]],
    ['overlapping rest ranges', [{ from_min: 0, to_min: 300 }, { from_min: 180, to_min: 420 }], [{ from_min: 420, to_min: 1440 }]],
    ['unsorted ranges and a broken one', [{ from_min: 780, to_min: 840 }, { from_min: 600, to_min: 500 }, { from_min: 0, to_min: 420 }], [{ from_min: 420, to_min: 780 }, { from_min: 840, to_min: 1440 }]],
    ['a range inside another', [{ from_min: 0, to_min: 600 }, { from_min: 100, to_min: 200 }, { from_min: 1200, to_min: 1440 }], [{ from_min: 600, to_min: 1200 }]],
  ])('complements %s', (_name, rest, work) => {
    expect(complementOfRest(rest)).toEqual(work);
  });

  it('counts 960 minutes of work and 8h00 of rest for a night rest 22:00–06:00', () => {
    const work = periodsOfMember({ rest_periods: [{ from_min: 0, to_min: 360 }, { from_min: 1320, to_min: 1440 }] }, '2026-03-14');
    expect(workMinutes(work)).toBe(960);
    expect(formatDuration(1440 - workMinutes(work))).toBe('8h00');
  });

  it.each([
    ['start and end', { work_start: '2026-03-14T07:30:00', work_end: '2026-03-14T16:15:00' }, [{ from_min: 450, to_min: 975 }]],
    ['no end: up to midnight', { work_start: '2026-03-14T20:00:00', work_end: null }, [{ from_min: 1200, to_min: 1440 }]],
    ['started the day before: from midnight', { work_start: '2026-03-13T22:00:00', work_end: '2026-03-14T02:00:00' }, [{ from_min: 0, to_min: 120 }]],
    ['ended before it started', { work_start: '2026-03-14T10:00:00', work_end: '2026-03-14T09:00:00' }, []],
    ['nothing known', {}, []],
  ])('falls back on the work times without rest ranges: %s', (_name, times, periods) => {
    expect(periodsOfMember({ rest_periods: [], ...times }, '2026-03-14')).toEqual(periods);
  });
});

describe('time fields of the member dialog', () => {
  it.each<[string, boolean, number | null]>([
    ['18:30', false, 1110],
    ['00:00', true, 1440],
    ['00:00', false, 0],
    ['6:05', false, 365],
    ['24:00', true, 1440],
    ['25:00', false, null],
    ['24:30', true, null],
    ['12:60', false, null],
    ['1230', false, null],
    ['', false, null],
  ])('reads %s (end: %s) as %s', (text, isEnd, minutes) => {
    expect(parseTimeField(text, isEnd)).toBe(minutes);
  });

  it('makes 18:30 → 00:00 a valid period up to midnight, and refuses an end before its start', () => {
    const evening = { from_min: parseTimeField('18:30', false)!, to_min: parseTimeField('00:00', true)! };
    expect(evening).toEqual({ from_min: 1110, to_min: 1440 });
    expect(firstInvalidPeriod([evening])).toBe(-1);
    expect(firstInvalidPeriod([evening, { from_min: 600, to_min: 540 }])).toBe(1);
  });

  it('adds 06:00–18:00 first and 14:00–18:00 after', () => {
    expect(nextPeriod([])).toEqual({ from_min: 360, to_min: 1080 });
    expect(nextPeriod([{ from_min: 360, to_min: 720 }])).toEqual({ from_min: 840, to_min: 1080 });
  });
});

describe('logbook formats and months', () => {
  it.each<[number | null, string]>([[485, '8h05'], [0, '0h00'], [1440, '24h00'], [null, '—']])('writes %s minutes as %s', (minutes, text) => {
    expect(formatDuration(minutes)).toBe(text);
  });

  it('joins rest ranges with a middle dot', () => {
    expect(formatRestRanges([{ from_min: 0, to_min: 360 }, { from_min: 1320, to_min: 1440 }])).toBe('0h00 → 6h00  ·  22h00 → 24h00');
  });

  it.each([
    [2026, 2, 1, { year: 2026, month: 3 }, { from: '2026-02-01', to: '2026-02-28' }],
    [2024, 2, 1, { year: 2024, month: 3 }, { from: '2024-02-01', to: '2024-02-29' }],
    [2026, 12, 1, { year: 2027, month: 1 }, { from: '2026-12-01', to: '2026-12-31' }],
    [2026, 1, -1, { year: 2025, month: 12 }, { from: '2026-01-01', to: '2026-01-31' }],
  ] as const)('bounds %s-%s and moves by one month', (year, month, step, moved, bounds) => {
    expect(monthBounds(year, month)).toEqual(bounds);
    expect(shiftMonth(year, month, step)).toEqual(moved);
  });
});
