// What the start and end dialogs open with: the boat's propulsion engines and their latest
// counters, read from the service or, without a connection, from what this device last read; and
// the voyage that keeps a boat from starting another.
import { useEffect } from 'react';
import { queryClient } from '../core/api/query-cache';
import { readNowOrCached } from '../core/api/read-now';
import { enginesQueryOptions } from '../fleet';
import { activeVoyageQueryOptions, type ActiveVoyage } from './api/get-active-voyage';
import { fetchLastReadings, lastReadingsQueryOptions } from './api/get-last-readings';
import { fetchPropulsionEngines } from './api/get-propulsion-engines';
import { readingsPrefill, storedNumber } from './voyage-readings';
import type { StartEndSetup } from './voyage-start-end-dialog';
import type { Voyage } from './voyage-types';

/**
 * The start dialog's setup: the fuel and hours prefilled with the boat's latest counters;
 * `tellSource`: name the earlier voyage whose end gave them.
 */
export async function startSetup(boatId: string, tellSource = false): Promise<StartEndSetup> {
  const [last, engines] = await Promise.all([
    fetchLastReadings(boatId).catch(() => null),
    fetchPropulsionEngines(boatId).catch(() => []),
  ]);
  const prefill = readingsPrefill(engines, { fuel: storedNumber(last?.fuel_tank_level_liters), hours: storedNumber(last?.engine_hours) });
  const fromEnd = tellSource && last?.source?.phase === 'end' ? last.source.reference ?? null : null;
  return { mode: 'start', ...prefill, startFuel: null, startHours: null, engines, prefilledFrom: fromEnd };
}

/** The end dialog's setup: the start's fuel, the counters where they stand now, never below the start hours. */
export async function endSetup(voyage: Voyage): Promise<StartEndSetup> {
  const engines = await fetchPropulsionEngines(voyage.boat_id).catch(() => []);
  const startFuel = storedNumber(voyage.fuel_tank_level_start_liters);
  const startHours = storedNumber(voyage.engine_hours_start);
  const prefill = readingsPrefill(engines, { fuel: startFuel, hours: startHours });
  return { mode: 'end', ...prefill, startFuel, startHours, engines };
}

/** The voyage running on the boat other than `voyage`, or null (also when it cannot be known). */
export async function otherRunningVoyage(voyage: Pick<Voyage, 'id' | 'boat_id'>): Promise<ActiveVoyage | null> {
  const running = await readNowOrCached(activeVoyageQueryOptions(voyage.boat_id)).catch(() => null);
  return running && running.id !== voyage.id ? running : null;
}

/**
 * Reads, while the network is there, the counters of the boats whose voyages can be started or
 * ended from the screen, so that the readings dialog has them on board without a connection.
 */
export function useReadingsOnBoard(voyages: readonly Voyage[]): void {
  const boats = [...new Set(voyages.filter((v) => !v.is_chartered && (v.status === 'planned' || v.status === 'in_progress')).map((v) => v.boat_id))].sort();
  const key = boats.join(',');
  useEffect(() => {
    for (const boat of key ? key.split(',') : []) {
      void queryClient.prefetchQuery({ ...enginesQueryOptions(boat), staleTime: 5 * 60_000 });
      void queryClient.prefetchQuery(lastReadingsQueryOptions(boat));
      void queryClient.prefetchQuery(activeVoyageQueryOptions(boat));
    }
  }, [key]);
}
