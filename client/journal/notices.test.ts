import { describe, expect, it } from 'vitest';
import { noticeCountry, noticeEnd, noticePath } from './notices';

describe('notices to skippers', () => {
  it('opens the notice, with its section when it has one', () => {
    expect(noticePath({ headerId: 'FR/2026 12', sectionId: null })).toBe('/armateur/avis/FR%2F2026%2012');
    expect(noticePath({ headerId: 'H1', sectionId: 'S2' })).toBe('/armateur/avis/H1%7CS2');
  });

  it('omits an open-ended end date and names two-letter countries in the interface language', () => {
    expect([noticeEnd('9999-12-31'), noticeEnd('9000-01-01'), noticeEnd('2026-06-30'), noticeEnd(null)]).toEqual([null, null, '2026-06-30', null]);
    expect(noticeCountry({ countryCode: 'BE', country: 'Belgique' }, 'de')).toBe('Belgien');
    expect(noticeCountry({ countryCode: 'EUR', country: 'Europe' }, 'fr')).toBe('Europe');
  });
});
