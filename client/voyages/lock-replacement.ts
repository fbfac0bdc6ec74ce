// Replacing a planned lock: which locks can be replaced, the alternatives offered, the message after.
import type { Message } from '../core/i18n/message';

/** A lock of the network reference carries a code with "LOCKS" and a number; one typed by hand has none. */
export function isReplaceableLock(code: string | null | undefined): boolean {
  return /LOCKS\d/i.test(code ?? '');
}

export interface LockAlternativeInput {
  isrs_code?: string | null;
  name: string;
  waterway?: string | null;
  distance_m?: number | null;
}

/** The alternatives that can be chosen (those with a code), with their distance in km to one decimal. */
export function lockAlternativeChoices<T extends LockAlternativeInput>(list: readonly T[]): (T & { isrs_code: string; distance_km: number | null })[] {
  return list.flatMap((alt) => {
    const code = alt.isrs_code?.trim();
    if (!code) return [];
    const metres = alt.distance_m;
    const km = typeof metres === 'number' && Number.isFinite(metres) ? Math.round(metres / 100) / 10 : null;
    return [{ ...alt, isrs_code: code, distance_km: km }];
  });
}

export interface ReplanAnswer {
  recalculated?: boolean;
  swapped?: boolean;
}

/** What to tell after a replacement: a swap, or a replan the service had to do as a swap, says "replaced". */
export function lockReplacedMessage(mode: 'swap' | 'replan', answer: ReplanAnswer | null | undefined): { title: Message; message: Message } {
  const swapped = mode === 'swap' || (answer?.recalculated === false && answer.swapped === true);
  return swapped
    ? { title: { key: 'voyages.route.replace.swapped_title' }, message: { key: 'voyages.route.replace.swapped_text' } }
    : { title: { key: 'voyages.route.replace.replanned_title' }, message: { key: 'voyages.route.replace.replanned_text' } };
}
