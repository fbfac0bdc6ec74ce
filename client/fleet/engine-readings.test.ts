import { describe, expect, it } from 'vitest';
import { parseHours, readingAge, readingRefusal } from './engine-readings';

const kNow = Date.parse('2026-12-18T12:00:00Z');

describe('engine readings', () => {
  it.each<[string, number | null, string | null]>([
    ['1500,5', 1500, null],
    ['1 500.5', null, null],
    ['1499,9', 1500, 'fleet.engines.below_last'],
    ['1500', 1500, null],
    ['12', null, null],
    ['abc', 10, 'fleet.engines.hours_invalid'],
    ['', null, 'fleet.engines.hours_invalid'],
    ['-3', null, 'fleet.engines.hours_invalid'],
  ])('reading %j after %j: %j', (text, last, refusal) => expect(readingRefusal(text, last)?.key ?? null).toBe(refusal));

  it('parses hours with a comma and names the last reading in the refusal', () => {
    expect(parseHours('38 240,5')).toBe(38240.5);
    expect(readingRefusal('10', 38240)).toEqual({ key: 'fleet.engines.below_last', values: { value: 38240 } });
  });

  it.each<[string, string, number | undefined]>([
    ['2026-12-18T11:00:00Z', 'today', undefined],
    ['2026-12-19T08:00:00Z', 'today', undefined],
    ['2026-12-17T11:59:00Z', 'days_ago', 1],
    ['2026-12-01T12:00:00Z', 'days_ago', 17],
  ])('a reading of %s reads %s', (at, key, count) => expect(readingAge(at, kNow)).toEqual({ key: `fleet.engines.${key}`, values: count === undefined ? undefined : { count } }));
});
