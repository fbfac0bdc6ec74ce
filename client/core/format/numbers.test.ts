import { describe, expect, it } from 'vitest';
import { parseNumber } from './numbers';

describe('parseNumber', () => {
  it.each<[string | null | undefined, number | null]>([
    ['12,5', 12.5],
    ['12.5', 12.5],
    [' 1 250 ', 1250],
    ['-3', -3],
    ['0', 0],
    ['', null],
    ['   ', null],
    [null, null],
    [undefined, null],
    ['12,5,1', null],
    ['abc', null],
    ['Infinity', null],
  ])('%j reads as %j', (text, expected) => {
    expect(parseNumber(text)).toBe(expected);
  });
});
