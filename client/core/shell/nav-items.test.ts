import { describe, expect, it } from 'vitest';
import { formatCounter } from './nav-items';

describe('counters', () => {
  it.each<[unknown, string | null]>([
    [0, null],
    [-3, null],
    [undefined, null],
    ['x', null],
    [1, '1'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('%j reads %j', (value, text) => {
    expect(formatCounter(value)).toBe(text);
  });
});
