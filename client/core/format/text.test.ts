import { describe, expect, it } from 'vitest';
import { instantOrNull, textOrNull } from './text';

describe('form texts', () => {
  it.each<[unknown, string | null]>([
    ['  Rouen ', 'Rouen'],
    ['', null],
    ['   ', null],
    [null, null],
    [undefined, null],
    [2008, '2008'],
    [0, '0'],
  ])('textOrNull(%j) is %j', (value, expected) => expect(textOrNull(value)).toBe(expected));

  it('reads a local date and time as the same instant, and nothing as null', () => {
    expect(instantOrNull('2026-03-01T08:30')).toBe(new Date(2026, 2, 1, 8, 30).toISOString());
    expect(instantOrNull('  ')).toBeNull();
  });
});
