// Every voyage write refreshes reads that exist: each key it invalidates matches a query some
// endpoint file (or a screen still to come) keeps, and the reads a user sees change are among them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../core/api/api-fetch', () => ({ apiFetch: vi.fn(async () => ({})) }));
vi.mock('../../core/offline/offline', () => ({ offlineMutate: vi.fn(async () => ({ status: 'sent', response: {} })) }));

import type { QueryKey } from '@tanstack/react-query';
import { queryClient } from '../../core/api/query-cache';
import { addPlannedLock } from './add-planned-lock';
import { cancelVoyage } from './cancel-voyage';
import { discardVoyage } from './discard-voyage';
import { duplicateVoyage } from './duplicate-voyage';
import { endVoyage } from './end-voyage';
import { activeVoyageQueryOptions } from './get-active-voyage';
import { hydrometeoQueryOptions } from './get-hydrometeo';
import { lastReadingsQueryOptions } from './get-last-readings';
import { enginesQueryOptions } from '../../fleet';
import { lockHoursQueryOptions } from './get-lock-hours';
import { plannedLocksQueryOptions } from './get-planned-locks';
import { stopsQueryOptions } from './get-stops';
import { voyageEditQueryOptions, voyageQueryOptions } from './get-voyage';
import { voyageEventsQueryOptions } from './get-voyage-events';
import { voyagesQueryOptions } from './get-voyages';
import { patchVoyage } from './patch-voyage';
import { recalculateLocks } from './recalculate-locks';
import { removePlannedLock } from './remove-planned-lock';
import { reorderPlannedLocks } from './reorder-planned-locks';
import { replanThroughLock } from './replan-through-lock';
import { startVoyage } from './start-voyage';
import { swapLock } from './swap-lock';
import { eriObligationKey, lockProgressKey, mapKey, progressKey, routeCheckKey } from './voyage-screen-keys';

const kVoyage = 'v-1';
const kBoat = 'b-1';

/** The reads of voyage v-1 (boat b-1) a user may have open, by name. */
const kReads: Record<string, QueryKey> = {
  list: voyagesQueryOptions('all', null, null).queryKey,
  running: activeVoyageQueryOptions(kBoat).queryKey,
  sheet: voyageQueryOptions(kVoyage).queryKey,
  edit: voyageEditQueryOptions(kVoyage).queryKey,
  journal: voyageEventsQueryOptions(kVoyage).queryKey,
  stops: stopsQueryOptions(kVoyage).queryKey,
  plannedLocks: plannedLocksQueryOptions(kVoyage).queryKey,
  lockHours: lockHoursQueryOptions(kVoyage).queryKey,
  waterData: hydrometeoQueryOptions(kVoyage).queryKey,
  map: mapKey(kVoyage),
  progress: progressKey(kVoyage),
  routeCheck: routeCheckKey(kVoyage),
  lockProgress: lockProgressKey(kVoyage),
  eriObligation: eriObligationKey(kVoyage),
  otherSheet: voyageQueryOptions('v-2').queryKey,
  engines: enginesQueryOptions(kBoat).queryKey,
  lastReadings: lastReadingsQueryOptions(kBoat).queryKey,
};

// A start or an end also moves the boat's counters, which the next readings dialog offers.
const kStatusReads = ['list', 'running', 'sheet', 'journal', 'engines', 'lastReadings'];
const kLockReads = ['plannedLocks', 'lockProgress'];
const kReplacedReads = ['map', 'progress', 'plannedLocks', 'journal', 'lockProgress', 'stops', 'routeCheck', 'lockHours', 'waterData'];

describe('voyage writes refresh what they change', () => {
  let asked: QueryKey[];

  beforeEach(() => {
    queryClient.clear();
    for (const key of Object.values(kReads)) queryClient.setQueryData(key, {});
    asked = [];
    const invalidate = queryClient.invalidateQueries.bind(queryClient);
    vi.spyOn(queryClient, 'invalidateQueries').mockImplementation((filters, options) => {
      asked.push(filters?.queryKey ?? []);
      return invalidate(filters, options);
    });
  });
  afterEach(() => vi.restoreAllMocks());

  it.each<[string, () => Promise<unknown>, string[]]>([
    ['a start', () => startVoyage(kVoyage, kBoat, {}), kStatusReads],
    ['an end', () => endVoyage(kVoyage, kBoat, {}), kStatusReads],
    ['a cancellation', () => cancelVoyage(kVoyage, 'météo'), ['list', 'running']],
    ['a duplicate', () => duplicateVoyage(kVoyage), ['list']],
    ['a discarded copy', () => discardVoyage(kVoyage), ['list']],
    ['an edit', () => patchVoyage(kVoyage, {}), ['list', 'running', 'sheet', 'eriObligation']],
    ['a lock recalculation', () => recalculateLocks(kVoyage), kLockReads],
    ['a lock added', () => addPlannedLock(kVoyage, { lock_isrs: 'FR000', lock_name: 'Écluse', waterway: null }), kLockReads],
    ['a lock removed', () => removePlannedLock(kVoyage, 'l-1'), kLockReads],
    ['locks reordered', () => reorderPlannedLocks(kVoyage, ['l-2', 'l-1']), kLockReads],
    ['a lock swapped', () => swapLock(kVoyage, 'FR001', 'FR002'), kReplacedReads],
    ['a replan through a lock', () => replanThroughLock(kVoyage, 'FR001', 'FR002'), kReplacedReads],
  ])('%s', async (_what, write, expected) => {
    await write();
    const dead = asked.filter((key) => queryClient.getQueryCache().findAll({ queryKey: key }).length === 0);
    expect(dead).toEqual([]);
    const stale = Object.entries(kReads).filter(([, key]) => queryClient.getQueryState(key)?.isInvalidated).map(([name]) => name);
    expect(stale.sort()).toEqual(expect.arrayContaining([...expected].sort()));
    expect(stale).not.toContain('otherSheet');
    expect(stale).not.toContain('edit');
  });
});
