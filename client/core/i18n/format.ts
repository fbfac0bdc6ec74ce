// Locale-aware formatting for every screen, in the interface language's Intl locale
// (fr → fr-FR, en → en-GB, ...). Values that are absent or not a valid date/number format as "".
import i18n, { intlLocale } from './i18n';

type DateInput = string | number | Date | null | undefined;

const formatters = new Map<string, Intl.NumberFormat | Intl.DateTimeFormat>();

function cached<T extends Intl.NumberFormat | Intl.DateTimeFormat>(kind: string, options: object, make: (locale: string) => T): T {
  const locale = intlLocale(i18n.language);
  const id = `${kind}|${locale}|${JSON.stringify(options)}`;
  let formatter = formatters.get(id) as T | undefined;
  if (!formatter) {
    formatter = make(locale);
    formatters.set(id, formatter);
  }
  return formatter;
}

export function toDate(value: DateInput): Date | null {
  if (value === null || value === undefined || value === '') return null;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

function formatDateWith(value: DateInput, options: Intl.DateTimeFormatOptions): string {
  const date = toDate(value);
  if (!date) return '';
  return cached('date', options, (locale) => new Intl.DateTimeFormat(locale, options)).format(date);
}

/** 14/03/2025 in French. */
export function formatDate(value: DateInput, options: Intl.DateTimeFormatOptions = { dateStyle: 'short' }): string {
  return formatDateWith(value, options);
}

/** 14/03/2025 09:05 in French. */
export function formatDateTime(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = { dateStyle: 'short', timeStyle: 'short' },
): string {
  return formatDateWith(value, options);
}

/** A month key "2026-03" as "mars 2026" in French, "March 2026" in English; other text as it is. */
export function formatMonth(key: string): string {
  const match = /^(\d{4})-(\d{2})$/.exec(key);
  if (!match) return key;
  const date = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, 1));
  return formatDateWith(date, { month: 'long', year: 'numeric', timeZone: 'UTC' });
}

/** 09:05 in French. */
export function formatTime(value: DateInput, options: Intl.DateTimeFormatOptions = { timeStyle: 'short' }): string {
  return formatDateWith(value, options);
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** 1 234,5 in French. */
export function formatNumber(value: number | null | undefined, options: Intl.NumberFormatOptions = {}): string {
  if (!isNumber(value)) return '';
  return cached('number', options, (locale) => new Intl.NumberFormat(locale, options)).format(value);
}

/** An amount in euros: 1 234,50 € in French, €1,234.50 in English. */
export function formatEur(euros: number | null | undefined, options: Intl.NumberFormatOptions = {}): string {
  return formatNumber(euros, { style: 'currency', currency: 'EUR', ...options });
}

/** An amount given in integer euro cents (the service's "_cents" fields), shown in euros. */
export function formatEurFromCents(cents: number | null | undefined, options: Intl.NumberFormatOptions = {}): string {
  return isNumber(cents) ? formatEur(cents / 100, options) : '';
}
