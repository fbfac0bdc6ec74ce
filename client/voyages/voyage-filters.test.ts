import { describe, expect, it } from 'vitest';
import { filtersAtOpening, filtersInUrl } from './voyage-filters';

describe('voyage list filters in the URL', () => {
  it.each([
    ['the URL wins over what is remembered', '?status=completed&month=2026-03&boat=b1', { status: 'planned', month: '2025-01' }, { status: 'completed', month: '2026-03', boatId: 'b1' }],
    ['"all" in the URL is kept (a reload of the unfiltered list)', '?status=all', { status: 'planned', month: null }, { status: 'all', month: null, boatId: null }],
    ['nothing in the URL: the remembered status and month', '', { status: 'in_progress', month: '2025-11' }, { status: 'in_progress', month: '2025-11', boatId: null }],
    ['an empty month in the URL clears the remembered one', '?month=', { status: null, month: '2025-11' }, { status: 'all', month: null, boatId: null }],
    ['values that are no filter are dropped', '?status=bogus&month=2026-13&boat=', { status: 'junk', month: 'x' }, { status: 'all', month: null, boatId: null }],
  ])('%s', (_name, search, remembered, expected) => {
    expect(filtersAtOpening(new URLSearchParams(search), remembered)).toEqual(expected);
  });

  it('writes the filters into the URL, keeping parameters it does not own, and reads them back', () => {
    const filters = { status: 'planned', month: '2026-04', boatId: 'b 2' } as const;
    const url = filtersInUrl(new URLSearchParams('?view=x&month=2025-01'), filters);
    expect(url.get('view')).toBe('x');
    expect(filtersAtOpening(url, { status: 'completed', month: null })).toEqual(filters);
    const cleared = filtersInUrl(url, { status: 'all', month: null, boatId: null });
    expect(cleared.toString()).toBe('view=x&status=all');
  });
});
