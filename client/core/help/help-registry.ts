// Per-page help: entries keyed by route pattern ("/armateur/bateaux/:id") or "modal:<key>" for a
// dialog's help button, each written in the six languages (French as the fallback). A screen
// registers its entry with registerHelp next to the screen.
import type { Language } from '../i18n/i18n';

export interface HelpZone {
  id: number;
  label: string;
  text: string;
}

export interface HelpText {
  title: string;
  subtitle?: string;
  intro?: string;
  zones?: readonly HelpZone[];
  tips?: readonly string[];
}

export type HelpEntry = { fr: HelpText } & Partial<Record<Exclude<Language, 'fr'>, HelpText>>;

const registry = new Map<string, HelpEntry>();

export function registerHelp(entries: Record<string, HelpEntry>): void {
  for (const [key, entry] of Object.entries(entries)) registry.set(key, entry);
}

export function helpKeys(): string[] {
  return [...registry.keys()];
}

function segments(path: string): string[] {
  return path.split('/').filter(Boolean);
}

/** True when the pattern's literal segments equal the path's and each ":name" takes one segment. */
export function patternMatches(pattern: string, pathname: string): boolean {
  const want = segments(pattern);
  const have = segments(pathname);
  if (want.length !== have.length || !want.some((s) => s.startsWith(':'))) return false;
  return want.every((segment, i) => segment.startsWith(':') || segment === have[i]);
}

/** The key of the entry for a path: the exact key, else the first pattern that matches. */
export function findHelpKey(pathname: string, keys: readonly string[] = helpKeys()): string | null {
  if (keys.includes(pathname)) return pathname;
  if (pathname.startsWith('modal:')) return null;
  return keys.find((key) => !key.startsWith('modal:') && patternMatches(key, pathname)) ?? null;
}

/** The help language: the interface language's first two letters when en, de, nl, it or es; else fr. */
export function helpLanguage(language: string): Language {
  const head = language.slice(0, 2).toLowerCase();
  return (['en', 'de', 'nl', 'it', 'es'] as const).find((l) => l === head) ?? 'fr';
}

export function helpFor(pathname: string, language: string): HelpText | null {
  const key = findHelpKey(pathname);
  if (!key) return null;
  const entry = registry.get(key)!;
  return entry[helpLanguage(language)] ?? entry.fr;
}

/** The French label of a zone of the entry, for the slug look-up of the page element. */
export function frenchZoneLabel(pathname: string, zoneId: number): string | null {
  const key = findHelpKey(pathname);
  return key ? (registry.get(key)!.fr.zones?.find((z) => z.id === zoneId)?.label ?? null) : null;
}

/** "Bateaux & équipage (2)" → "bateaux-equipage-2": lower case, accents removed, runs of other characters → "-". */
export function helpSlug(label: string): string {
  return label
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

export const kOpenHelpEvent = 'halovarde:open-help';

/** Opens the help panel on a path or on "modal:<key>" (the help button of a dialog). */
export function openHelp(pathname: string): void {
  window.dispatchEvent(new CustomEvent(kOpenHelpEvent, { detail: { pathname } }));
}
