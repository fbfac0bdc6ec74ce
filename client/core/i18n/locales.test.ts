import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { formatDate, formatDateTime, formatEurFromCents, formatMonth, formatNumber } from './format';
import i18n, { applyLanguage, detectLanguage, intlLocale, kLanguages, kLocaleKey } from './i18n';
import { localeFiles, mergedLocale, readLocale } from './locale-files';
import { mergeLocales, type TextTree } from './merge-locales';

const kClientDir = path.join(__dirname, '../..');

function flatten(tree: TextTree, prefix = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const name = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') out.set(name, value);
    else for (const [k, v] of flatten(value, name)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{\{\s*([\w.]+)\s*\}\}/g)].map((m) => m[1]).sort();
const parts = localeFiles(kClientDir, 'fr').map((file) => path.basename(path.dirname(path.dirname(file))));
const others = kLanguages.filter((l) => l !== 'fr');

describe('translation files', () => {
  it('are found for core and the subsystems', () => {
    expect(parts).toEqual(expect.arrayContaining(['core', 'fleet', 'voyages', 'machine', 'commercial']));
  });

  it.each(parts.flatMap((part) => others.map((lng) => [part, lng] as const)))('%s: %s has exactly the French keys with the same placeholders', (part, lng) => {
    const french = flatten(readLocale(path.join(kClientDir, part, 'locales', 'fr.json')));
    const other = flatten(readLocale(path.join(kClientDir, part, 'locales', `${lng}.json`)));
    expect([...other.keys()].sort()).toEqual([...french.keys()].sort());
    for (const [key, text] of french) {
      expect(placeholders(other.get(key) ?? ''), `${part}/${lng}: ${key}`).toEqual(placeholders(text));
      expect(other.get(key), `${part}/${lng}: ${key}`).not.toBe('');
    }
  });

  it.each(kLanguages)('%s merges without a text given twice, and the languages have the same keys', (lng) => {
    const merged = flatten(mergedLocale(kClientDir, lng));
    expect([...merged.keys()].sort()).toEqual([...flatten(mergedLocale(kClientDir, 'fr')).keys()].sort());
  });

  it('pairs every plural form', () => {
    const french = flatten(mergedLocale(kClientDir, 'fr'));
    for (const key of french.keys()) {
      if (key.endsWith('_one')) expect(french.has(key.replace(/_one$/, '_other')), key).toBe(true);
      if (key.endsWith('_other')) expect(french.has(key.replace(/_other$/, '_one')), key).toBe(true);
    }
  });

  it('the page loads the merged texts', () => {
    expect(i18n.getResourceBundle('fr', 'translation')).toEqual(mergedLocale(kClientDir, 'fr'));
  });
});

describe('merging the texts of the parts', () => {
  it('merges groups key by key across files', () => {
    const merged = mergeLocales([
      { file: 'core/locales/fr.json', texts: { nav: { dashboard: 'Tableau de bord' }, app: { name: 'H' } } },
      { file: 'fleet/locales/fr.json', texts: { nav: { boats: 'Bateaux' }, fleet: { list: { title: 'Ma flotte' } } } },
    ]);
    expect(merged).toEqual({ nav: { dashboard: 'Tableau de bord', boats: 'Bateaux' }, app: { name: 'H' }, fleet: { list: { title: 'Ma flotte' } } });
  });

  it.each<[string, TextTree, TextTree, string]>([
    ['the same text twice', { nav: { boats: 'Bateaux' } }, { nav: { boats: 'Navires' } }, '"nav.boats" is given by a/fr.json and by b/fr.json'],
    ['a text over a group', { fleet: { list: { title: 'x' } } }, { fleet: { list: 'y' } }, '"fleet.list" is given by a/fr.json and by b/fr.json'],
    ['a group over a text', { fleet: 'x' }, { fleet: { list: 'y' } }, '"fleet" is given by a/fr.json and by b/fr.json'],
    ['a nested text twice', { a: { b: { c: 'x' } } }, { a: { b: { c: 'y', d: 'z' } } }, '"a.b.c" is given by a/fr.json'],
  ])('refuses %s, naming both files', (_name, first, second, message) => {
    expect(() => mergeLocales([{ file: 'a/fr.json', texts: first }, { file: 'b/fr.json', texts: second }])).toThrow(message);
  });
});

describe('language and formatting', () => {
  afterEach(async () => {
    await applyLanguage('fr');
  });

  it.each([
    ['de', 'en-US', 'de'],
    [null, 'nl-BE', 'nl'],
    [null, 'pt-BR', 'fr'],
    ['xx', 'es-ES', 'es'],
  ])('saved %j with browser %s → %s', (saved, browser, expected) => {
    if (saved) localStorage.setItem(kLocaleKey, saved);
    const original = Object.getOwnPropertyDescriptor(window.navigator, 'language');
    Object.defineProperty(window.navigator, 'language', { value: browser, configurable: true });
    try {
      expect(detectLanguage()).toBe(expected);
    } finally {
      if (original) Object.defineProperty(window.navigator, 'language', original);
      else delete (window.navigator as { language?: string }).language;
    }
  });

  it('plurals and placeholders', async () => {
    expect(i18n.t('connection_lost.pending', { count: 1 })).toBe('1 action en attente de synchronisation');
    expect(i18n.t('connection_lost.pending', { count: 3 })).toBe('3 actions en attente de synchronisation');
    await applyLanguage('en');
    expect(i18n.t('connection_lost.pending', { count: 2 })).toBe('2 actions waiting to be synchronised');
    expect(document.documentElement.lang).toBe('en');
  });

  const nbsp = (s: string) => s.replace(/[\u00a0\u202f]/g, ' ');
  it.each([
    ['fr', 123456, '1 234,56 €', '1 234,5', '14/03/2025', '14/03/2025 09:05', 'mars 2025'],
    ['en', 123456, '€1,234.56', '1,234.5', '14/03/2025', '14/03/2025, 09:05', 'March 2025'],
    ['de', 123456, '1.234,56 €', '1.234,5', '14.03.25', '14.03.25, 09:05', 'März 2025'],
    ['es', -5, '-0,05 €', '1234,5', '14/3/25', '14/3/25, 9:05', 'marzo de 2025'],
  ] as const)('%s formats', async (lng, cents, euros, number, date, dateTime, month) => {
    await applyLanguage(lng);
    const when = new Date(2025, 2, 14, 9, 5);
    expect(intlLocale()).toBe(`${lng}-${lng === 'en' ? 'GB' : lng.toUpperCase()}`);
    expect(nbsp(formatEurFromCents(cents))).toBe(euros);
    expect(nbsp(formatNumber(1234.5))).toBe(number);
    expect(formatDate(when)).toBe(date);
    expect(nbsp(formatDateTime(when.toISOString()))).toBe(dateTime);
    // A month key names the month, whatever the time zone (the first of the month at midnight UTC).
    expect(formatMonth('2025-03')).toBe(month);
    expect(formatMonth('not a month')).toBe('not a month');
  });

  it.each([[null], [undefined], ['not a date'], [NaN]])('formats %j as empty text', (value) => {
    expect(formatDate(value as string)).toBe('');
    expect(formatEurFromCents(value as number)).toBe('');
  });
});
