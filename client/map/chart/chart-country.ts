// Which country's chart a voyage map shows: one at a time, that of the first lock (in route
// order) whose ISRS code begins with two capital letters naming a country with an archive; else
// France.

export const kChartCountries = ['AT', 'BE', 'BG', 'CZ', 'DE', 'FR', 'HR', 'HU', 'LU', 'NL', 'RO', 'RS', 'SK'] as const;
export type ChartCountry = (typeof kChartCountries)[number];
export const kDefaultChartCountry: ChartCountry = 'FR';

export function isChartCountry(code: string): code is ChartCountry {
  return (kChartCountries as readonly string[]).includes(code);
}

/** The chart country for the ISRS codes of a voyage's locks, in route order (absent codes skipped). */
export function chartCountry(isrsCodes: readonly (string | null | undefined)[]): ChartCountry {
  for (const isrs of isrsCodes) {
    const prefix = /^[A-Z]{2}/.exec(isrs ?? '')?.[0];
    if (prefix && isChartCountry(prefix)) return prefix;
  }
  return kDefaultChartCountry;
}
