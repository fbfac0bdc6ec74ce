// Figures the voyage screen derives from the voyage, its journal and its lock progress.
import type { Voyage, VoyageEvent } from '../voyages';
import type { LockProgress } from './journal-types';

const kHandling = new Set(['loading_start', 'loading_end', 'unloading_start', 'unloading_end']);

export const decimal = (value: string | number | null | undefined): number => {
  const n = typeof value === 'number' ? value : Number.parseFloat(String(value ?? '').replace(',', '.'));
  return Number.isFinite(n) ? n : 0;
};

export function latestOfType(events: readonly VoyageEvent[], type: string): VoyageEvent | undefined {
  for (let i = events.length - 1; i >= 0; i--) if (events[i].event_type === type) return events[i];
  return undefined;
}

/** True without any mooring, or when cargo was handled after the latest one (events ascending). */
export function handlingSinceMooring(events: readonly VoyageEvent[]): boolean {
  const index = events.findLastIndex((e) => e.event_type === 'mooring');
  return index < 0 || events.slice(index + 1).some((e) => kHandling.has(e.event_type));
}

/** Whether a lock entry is still to come; a day's work and a voyage without itinerary always may. */
export function locksRemain(kind: Voyage['kind'], progress: LockProgress | null | undefined): boolean {
  if (kind === 'day' || !progress?.locks?.length) return true;
  return progress.locks.some((lock) => !lock.passed);
}

export function currentCaptain(events: readonly VoyageEvent[]): string | null {
  for (let i = events.length - 1; i >= 0; i--) if (events[i].created_by_name) return events[i].created_by_name ?? null;
  return null;
}

/** Whole days since the actual departure, plus one. */
export function dayNumber(departureActualAt: string | null | undefined, now: Date): number | null {
  const start = Date.parse(departureActualAt ?? '');
  if (Number.isNaN(start)) return null;
  return Math.floor((now.getTime() - start) / 86_400_000) + 1;
}

/** Tonnage of the loadings recorded, or the voyage's actual tonnage when none carries one. */
export function tonnageLoaded(events: readonly VoyageEvent[], actual: number | string | null | undefined): number {
  const sum = events
    .filter((e) => e.event_type === 'loading' || e.event_type === 'loading_end')
    .reduce((total, e) => total + decimal(e.cargo_weight_tons), 0);
  return sum || decimal(actual);
}

/** Locks done (entries and passages recorded) and expected (0 when unknown). */
export function lockCount(events: readonly VoyageEvent[], progress: LockProgress | null | undefined): { done: number; expected: number } {
  const done = events.filter((e) => e.event_type === 'lock_in' || e.event_type === 'lock_passage').length;
  return { done, expected: progress?.counters?.expected_total ?? 0 };
}
