import { describe, expect, it } from 'vitest';
import type { VoyageStop } from '../voyages';
import type { ProgressLock } from './journal-types';
import { chamberSizes, lockMarks, replaceablePlannedLock, timelineRows } from './timeline';

const lock = (id: string, extra: Partial<ProgressLock> = {}): ProgressLock => ({ id, name: id, passed: false, ...extra });
const stop = (id: string, sequence: number): VoyageStop => ({ id, sequence, stop_type: 'transit', port: id });
const ids = (rows: ReturnType<typeof timelineRows>) => rows.map((r) => (r.kind === 'lock' ? r.lock.id : r.stop.id));

describe('the itinerary timeline', () => {
  it('interleaves each leg\'s locks with the stop that closes it, stops by sequence', () => {
    const locks = [lock('L1', { segment_index: 0 }), lock('L2', { segment_index: 1 }), lock('L3', { segment_index: 1 }), lock('L4', { segment_index: 2 })];
    expect(ids(timelineRows(locks, [stop('S2', 2), stop('S1', 1)]))).toEqual(['L1', 'S1', 'L2', 'L3', 'S2', 'L4']);
    expect(ids(timelineRows([lock('L1')], [stop('S1', 1)]))).toEqual(['L1', 'S1']);
    expect(ids(timelineRows([lock('L1', { segment_index: 0 })], [stop('S1', 1), stop('S2', 2), stop('S3', 3)]))).toEqual(['L1', 'S1', 'S2', 'S3']);
  });

  it('marks the lock the boat is in and the next lock when it is another', () => {
    const locks = [lock('A', { passed: true }), lock('B'), lock('C')];
    expect(lockMarks(locks, true, 'B')).toEqual({ currentId: 'B', nextId: null });
    expect(lockMarks(locks, false, null)).toEqual({ currentId: null, nextId: 'B' });
    expect(lockMarks(locks, true, 'elsewhere')).toEqual({ currentId: null, nextId: 'B' });
  });

  it('gives the chambers\' sizes, else the maximum size', () => {
    expect(chamberSizes(lock('A', { chambers: [{ length_m: 185, width_m: 12 }, { length_m: 40, width_m: 0 }, { length_m: 39.5, width_m: 5.2 }] }))).toBe('185×12 · 39.5×5.2 m');
    expect(chamberSizes(lock('A', { chambers: [], length_max_m: 38.5, width_max_m: 5.15 }))).toBe('39×5 m');
    expect(chamberSizes(lock('A'))).toBeNull();
  });

  it('hands the replacement the planned lock a row stands for, only for a network lock not passed', () => {
    const row = lock('0b6f1a52-3c1d-4e8e-9a47-5d2f1c0e7b11', { name: 'Ecluse de Suresnes', planned_lock_id: 'pl-7', euris_isrs: 'FRPAR0LOCKS00512', waterway: 'Seine', segment_index: 1 });
    expect(replaceablePlannedLock(row, 3)).toEqual({ id: 'pl-7', sequence_order: 3, lock_name: 'Ecluse de Suresnes', waterway: 'Seine', lock_isrs: 'FRPAR0LOCKS00512', segment_index: 1 });
    expect.soft(replaceablePlannedLock({ ...row, passed: true }, 3)).toBeNull();
    expect.soft(replaceablePlannedLock({ ...row, euris_isrs: '' }, 3)).toBeNull();
    expect.soft(replaceablePlannedLock({ ...row, euris_isrs: 'FRPAR0BRIDG00512' }, 3)).toBeNull();
    expect.soft(replaceablePlannedLock({ ...row, planned_lock_id: null }, 3)).toBeNull();
  });
});
