import { describe, expect, it } from 'vitest';
import { currentMonth, isSingleDay, localDay, periodOf, type PeriodPreset } from './periods';

// Wednesday 4 March 2026, 10:00 local time.
const now = new Date(2026, 2, 4, 10, 0);

describe('the period presets of the crew hours', () => {
  it.each<[PeriodPreset, string, string]>([
    ['today', '2026-03-04', '2026-03-04'],
    ['yesterday', '2026-03-03', '2026-03-03'],
    ['this_week', '2026-03-02', '2026-03-04'],
    ['last_week', '2026-02-23', '2026-03-01'],
    ['this_month', '2026-03-01', '2026-03-04'],
    ['last_month', '2026-02-01', '2026-02-28'],
    ['last_12_months', '2025-04-01', '2026-03-04'],
    ['this_year', '2026-01-01', '2026-03-04'],
    ['last_year', '2025-01-01', '2025-12-31'],
  ])('%s runs from %s to %s', (preset, from, to) => {
    const period = periodOf(preset, now)!;
    expect([localDay(period.from), localDay(period.to)]).toEqual([from, to]);
    expect([period.from.getHours(), period.to.getHours(), period.to.getMinutes(), period.to.getSeconds()]).toEqual([0, 23, 59, 59]);
  });

  it('takes a Sunday as the last day of its week', () => {
    const sunday = new Date(2026, 2, 8, 12);
    expect(localDay(periodOf('this_week', sunday)!.from)).toBe('2026-03-02');
  });

  it.each([
    [{ from: '2026-03-01', to: '2026-03-10' }, ['2026-03-01', '2026-03-10']],
    [{ from: '2026-03-10', to: '2026-03-01' }, null],
    [{ from: '2026-02-30', to: '2026-03-01' }, null],
    [{ from: '', to: '2026-03-01' }, null],
  ])('reads a precise period %j', (custom, days) => {
    const period = periodOf('custom', now, custom);
    expect(period && [localDay(period.from), localDay(period.to)]).toEqual(days);
  });

  it('tells a single day and gives the whole local month of the profile', () => {
    expect(isSingleDay(periodOf('today', now)!)).toBe(true);
    expect(isSingleDay(periodOf('this_week', now)!)).toBe(false);
    const month = currentMonth(new Date(2026, 2, 1, 0, 30));
    expect([localDay(month.from), localDay(month.to)]).toEqual(['2026-03-01', '2026-03-31']);
  });
});
