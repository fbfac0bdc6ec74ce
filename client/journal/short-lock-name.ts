// A lock's short name for the itinerary: its official name without the numbering, the word
// "Ecluse", the article and the waterway it stands on.

const kNumbered = /^n[o°]\.?\s*\d+\s*(?:bis|ter)?\s*(?:de\s+|d['’]\s*)/iu;
const kLockWord = /^[ée]cluses?(?:\s+(?:n[o°]\.?\s*)?\d+(?:\s*(?:bis|ter))?)?(?:\s+(?:de|du|des)\s+|\s+d['’]\s*|\s+|$)/iu;
const kArticle = /^(?:(?:de|du|des|la|le|les)\s+|d['’]\s*)/iu;

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The short name, cut to `maxLength` with "…" when asked; the official name when nothing is left. */
export function shortLockName(official: string, waterway?: string | null, maxLength?: number): string {
  let name = official.trim().replace(kNumbered, '').replace(kLockWord, '').replace(kArticle, '');
  const river = (waterway ?? '').trim();
  if (river) name = name.replace(new RegExp(`[\\s-]+(?:sur|au|du)[\\s-]+${escapeRegExp(river)}\\s*$`, 'iu'), '');
  name = name.trim();
  if (!name) return official;
  if (maxLength && maxLength > 0 && name.length > maxLength) return `${name.slice(0, Math.max(1, maxLength - 1)).trimEnd()}…`;
  return name;
}
