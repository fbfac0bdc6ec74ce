import { describe, expect, it } from 'vitest';
import { chartCountry } from './chart-country';

describe('the chart country of a voyage', () => {
  it.each([
    ['first lock in Belgium', ['BEANR00000ABC01', 'FRPAR00000XYZ01'], 'BE'],
    ['no lock', [], 'FR'],
    ['locks without ISRS, then a Dutch one', [null, undefined, '', 'NLAMS00000SLU01'], 'NL'],
    ['lower-case prefix does not count', ['beanr00000abc01', 'DEDUI00000XYZ01'], 'DE'],
    ['a country without an archive is passed over', ['CHBAS00000XYZ01', 'PLWAW00000ABC01', 'LULUX00000ABC01'], 'LU'],
    ['only unknown countries', ['CHBAS00000XYZ01'], 'FR'],
  ])('%s', (_name, codes, country) => {
    expect(chartCountry(codes)).toBe(country);
  });
});
