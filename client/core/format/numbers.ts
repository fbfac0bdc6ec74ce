// Numbers as people type them: a decimal comma or point, spaces between thousands.

/** A number typed with a comma or a point; null when empty or not a number. */
export function parseNumber(text: string | undefined | null): number | null {
  if (text === undefined || text === null) return null;
  const cleaned = String(text).trim().replace(/\s+/g, '').replace(',', '.');
  if (cleaned === '') return null;
  const value = Number(cleaned);
  return Number.isFinite(value) ? value : null;
}

/** A number that is there: not null, undefined, NaN or infinite. */
export function isKnownNumber(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}
