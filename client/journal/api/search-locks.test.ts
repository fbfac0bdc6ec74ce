import { describe, expect, it } from 'vitest';
import { formatDistance, lockSearchQueryOptions } from './search-locks';

describe('the lock search', () => {
  it('searches by name from two characters, else lists the first 20', () => {
    expect(lockSearchQueryOptions(' Po').queryKey).toEqual(['locks-search', 'Po']);
    expect(lockSearchQueryOptions('P').queryKey).toEqual(['locks-search', '']);
  });

  it.each([[999.4, '999 m'], [1000, '1.0 km'], [14_260, '14.3 km']])('%s m → %s', (meters, text) => {
    expect(formatDistance(meters, 'km')).toBe(text);
  });
});
