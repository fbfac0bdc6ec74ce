import { describe, expect, it } from 'vitest';
import { visibleBoats } from './visible-boats';

describe('boats list', () => {
  it('shows a bound PC only its boat, except to owners and administrators', () => {
    const boats = [{ id: 'a' }, { id: 'b' }];
    expect(visibleBoats(boats, 'b', false)).toEqual([{ id: 'b' }]);
    expect(visibleBoats(boats, 'b', true)).toEqual(boats);
    expect(visibleBoats(boats, null, false)).toEqual(boats);
  });
});
