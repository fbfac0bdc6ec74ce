// Engine hour readings: as typed, their check against the last one, their age.
import { isKnownNumber } from '../core/format/numbers';
import type { Message } from '../core/i18n/message';

/** Hours typed with a comma or a point; null when not a number of hours. */
export function parseHours(text: string): number | null {
  const cleaned = text.trim().replace(/\s+/g, '').replace(',', '.');
  if (!/^\d+(\.\d+)?$/.test(cleaned)) return null;
  return Number(cleaned);
}

/** Why the reading cannot be recorded, or null. */
export function readingRefusal(text: string, last: number | null | undefined): Message | null {
  const hours = parseHours(text);
  if (hours === null) return { key: 'fleet.engines.hours_invalid' };
  if (isKnownNumber(last) && hours < last) return { key: 'fleet.engines.below_last', values: { value: last } };
  return null;
}

/** "il y a N j" in whole days, "aujourd'hui" for 0 or less. */
export function readingAge(recordedAt: string, now: number): Message {
  const days = Math.floor((now - Date.parse(recordedAt)) / 86_400_000);
  return days <= 0 ? { key: 'fleet.engines.today' } : { key: 'fleet.engines.days_ago', values: { count: days } };
}
