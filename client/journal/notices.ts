// Notices to skippers: the screen a notice opens and its validity period.
import type { NoticeItem } from './journal-types';

/** "/armateur/avis/<headerId>" or, with a section, "<headerId>|<sectionId>", URL-encoded. */
export function noticePath(item: Pick<NoticeItem, 'headerId' | 'sectionId'>): string {
  const id = item.sectionId ? `${item.headerId}|${item.sectionId}` : item.headerId;
  return `/armateur/avis/${encodeURIComponent(id)}`;
}

/** The end date shown, none for an open-ended notice (year 9000 or later). */
export function noticeEnd(dateEnd: string | null | undefined): string | null {
  if (!dateEnd) return null;
  const year = Number.parseInt(dateEnd.slice(0, 4), 10);
  return Number.isFinite(year) && year >= 9000 ? null : dateEnd;
}

/** The country's name in the interface language for a two-letter code, else the given name. */
export function noticeCountry(item: Pick<NoticeItem, 'countryCode' | 'country'>, language: string): string {
  const code = (item.countryCode ?? '').trim();
  if (/^[A-Za-z]{2}$/.test(code)) {
    try {
      return new Intl.DisplayNames([language], { type: 'region' }).of(code.toUpperCase()) ?? item.country ?? code;
    } catch {
      return item.country ?? code;
    }
  }
  return item.country ?? code;
}
