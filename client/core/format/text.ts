// Texts as forms send them.

/** The value as trimmed text; null when absent or blank. */
export function textOrNull(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  const text = String(value).trim();
  return text === '' ? null : text;
}

/** A `datetime-local` field's value as an ISO instant (read in the PC's time zone); null when empty. */
export function instantOrNull(local: string): string | null {
  return local.trim() === '' ? null : new Date(local).toISOString();
}
