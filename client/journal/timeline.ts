// The itinerary timeline: the planned locks and the stops in route order, the lock the boat is
// in, the next one, and each lock's size.
import { isReplaceableLock, type PlannedLock, type VoyageStop } from '../voyages';
import type { ProgressLock } from './journal-types';

export type TimelineRow = { kind: 'lock'; lock: ProgressLock } | { kind: 'stop'; stop: VoyageStop };

/**
 * With legs on the locks: for each leg from 0, its locks then the stop that closes it; without
 * legs, every lock then every stop.
 */
export function timelineRows(locks: readonly ProgressLock[], stops: readonly VoyageStop[]): TimelineRow[] {
  const sorted = [...stops].sort((a, b) => a.sequence - b.sequence);
  const stopRows = sorted.map((stop): TimelineRow => ({ kind: 'stop', stop }));
  const lockRows = (list: readonly ProgressLock[]) => list.map((lock): TimelineRow => ({ kind: 'lock', lock }));
  if (!locks.some((l) => typeof l.segment_index === 'number')) return [...lockRows(locks), ...stopRows];
  const highest = Math.max(...locks.map((l) => l.segment_index ?? 0));
  const rows: TimelineRow[] = [];
  for (let leg = 0; leg <= Math.max(highest, sorted.length); leg++) {
    rows.push(...lockRows(locks.filter((l) => (l.segment_index ?? 0) === leg)));
    if (stopRows[leg]) rows.push(stopRows[leg]);
  }
  return rows;
}

export interface LockMarks {
  currentId: string | null;
  nextId: string | null;
}

/** "ici" on the lock the boat is in, "Prochaine" on the first lock not passed when it is another. */
export function lockMarks(locks: readonly ProgressLock[], inLock: boolean, currentLockId: string | null): LockMarks {
  const currentId = inLock && currentLockId && locks.some((l) => l.id === currentLockId) ? currentLockId : null;
  const next = locks.find((l) => !l.passed);
  return { currentId, nextId: next && next.id !== currentId ? next.id : null };
}

/** The chambers' length × width (each with both above 0), else the maximum size; null when unknown. */
export function chamberSizes(lock: ProgressLock): string | null {
  const chambers = (lock.chambers ?? []).filter((c) => (c.length_m ?? 0) > 0 && (c.width_m ?? 0) > 0);
  if (chambers.length) return `${chambers.map((c) => `${c.length_m}×${c.width_m}`).join(' · ')} m`;
  if ((lock.length_max_m ?? 0) > 0 && (lock.width_max_m ?? 0) > 0) {
    return `${Math.round(lock.length_max_m ?? 0)}×${Math.round(lock.width_max_m ?? 0)} m`;
  }
  return null;
}

/** The station level for a lock, matched on the lower-cased trimmed name. */
export function levelFor<T extends { lock_name: string }>(perLock: readonly T[] | undefined, lockName: string): T | undefined {
  const name = lockName.trim().toLowerCase();
  return perLock?.find((p) => p.lock_name.trim().toLowerCase() === name);
}

/**
 * The planned lock a timeline row stands for, as the lock replacement takes it (its own id, not
 * the reference lock's the row is keyed by); null for a lock that cannot be replaced: passed,
 * typed by hand (no network code) or without its planned lock.
 */
export function replaceablePlannedLock(lock: ProgressLock, order: number): (PlannedLock & { lock_isrs: string }) | null {
  const code = lock.euris_isrs?.trim();
  if (lock.passed || !lock.planned_lock_id || !code || !isReplaceableLock(code)) return null;
  return { id: lock.planned_lock_id, sequence_order: order, lock_name: lock.name, waterway: lock.waterway ?? null, lock_isrs: code, segment_index: lock.segment_index ?? null };
}
