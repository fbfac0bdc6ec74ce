// The register's findings beside a boat's own values, and the patch of the ones ticked.

export const kEnrichFields = [
  'name', 'boat_type', 'call_sign', 'construction_year', 'length_overall', 'beam_overall', 'draft_max', 'deadweight_tonnage',
  'flag_country_code', 'licensee_name', 'licensee_attribution_date',
] as const;

export interface EnrichRow {
  field: string;
  current: unknown;
  found: unknown;
  source: string | null;
  /** Ticked at first: the boat has no value for it yet. */
  empty: boolean;
}

export function isEmptyValue(value: unknown): boolean {
  return value === null || value === undefined || String(value).trim() === '';
}

/** Both empty, or the same text once trimmed and lower-cased. */
export function sameValue(a: unknown, b: unknown): boolean {
  if (isEmptyValue(a) && isEmptyValue(b)) return true;
  if (isEmptyValue(a) || isEmptyValue(b)) return false;
  return String(a).trim().toLowerCase() === String(b).trim().toLowerCase();
}

/** The fields the look-up found that differ from the boat's. */
export function enrichmentRows(boat: Record<string, unknown>, draft: Record<string, unknown>, sources: Record<string, { source: string }> = {}): EnrichRow[] {
  return kEnrichFields.flatMap((field) => {
    const found = draft[field];
    if (isEmptyValue(found) || sameValue(boat[field], found)) return [];
    return [{ field, current: boat[field] ?? null, found, source: sources[field]?.source ?? null, empty: isEmptyValue(boat[field]) }];
  });
}

/** The values to write for the ticked rows (the attribution date cut to 10 characters). */
export function enrichmentPatch(rows: readonly EnrichRow[], ticked: ReadonlySet<string>): Record<string, unknown> {
  const patch: Record<string, unknown> = {};
  for (const row of rows) {
    if (!ticked.has(row.field)) continue;
    patch[row.field] = row.field === 'licensee_attribution_date' ? String(row.found).slice(0, 10) : row.found;
  }
  return patch;
}
