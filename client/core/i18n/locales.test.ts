import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { formatDate, formatDateTime, formatEurFromCents, formatNumber } from './format';
import i18n, { applyLanguage, detectLanguage, intlLocale, kLanguages, kLocaleKey } from './i18n';

type Tree = { [key: string]: string | Tree };

const load = (lng: string): Tree =>
  JSON.parse(readFileSync(path.join(__dirname, '../../../assets/locales', `${lng}.json`), 'utf8')) as Tree;

function flatten(tree: Tree, prefix = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const name = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') out.set(name, value);
    else for (const [k, v] of flatten(value, name)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{\{\s*([\w.]+)\s*\}\}/g)].map((m) => m[1]).sort();
const french = flatten(load('fr'));

describe('translation files', () => {
  it.each(kLanguages.filter((l) => l !== 'fr'))('%s has exactly the French keys with the same placeholders', (lng) => {
    const other = flatten(load(lng));
    expect([...other.keys()].sort()).toEqual([...french.keys()].sort());
    for (const [key, text] of french) {
      expect(placeholders(other.get(key) ?? ''), `${lng}: ${key}`).toEqual(placeholders(text));
      expect(other.get(key), `${lng}: ${key}`).not.toBe('');
    }
  });

  it('pairs every plural form', () => {
    for (const key of french.keys()) {
      if (key.endsWith('_one')) expect(french.has(key.replace(/_one$/, '_other')), key).toBe(true);
      if (key.endsWith('_other')) expect(french.has(key.replace(/_other$/, '_one')), key).toBe(true);
    }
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
    ['fr', 123456, '1 234,56 €', '1 234,5', '14/03/2025', '14/03/2025 09:05'],
    ['en', 123456, '€1,234.56', '1,234.5', '14/03/2025', '14/03/2025, 09:05'],
    ['de', 123456, '1.234,56 €', '1.234,5', '14.03.25', '14.03.25, 09:05'],
    ['es', -5, '-0,05 €', '1234,5', '14/3/25', '14/3/25, 9:05'],
  ] as const)('%s formats', async (lng, cents, euros, number, date, dateTime) => {
    await applyLanguage(lng);
    const when = new Date(2025, 2, 14, 9, 5);
    expect(intlLocale()).toBe(`${lng}-${lng === 'en' ? 'GB' : lng.toUpperCase()}`);
    expect(nbsp(formatEurFromCents(cents))).toBe(euros);
    expect(nbsp(formatNumber(1234.5))).toBe(number);
    expect(formatDate(when)).toBe(date);
    expect(nbsp(formatDateTime(when.toISOString()))).toBe(dateTime);
  });

  it.each([[null], [undefined], ['not a date'], [NaN]])('formats %j as empty text', (value) => {
    expect(formatDate(value as string)).toBe('');
    expect(formatEurFromCents(value as number)).toBe('');
  });
});
