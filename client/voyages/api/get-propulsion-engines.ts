// The propulsion engines of a boat, from the fleet's engine list (one cache entry for both).
import { readNowOrCached } from '../../core/api/read-now';
import { enginesQueryOptions } from '../../fleet';
import type { VoyageEngine } from '../voyage-types';

/**
 * Reads the engines now, even offline (see `readNow`); a list read in the last 5 minutes is kept,
 * and without a connection the list this device last read (the boat's counters offline).
 */
export async function fetchPropulsionEngines(boatId: string): Promise<VoyageEngine[]> {
  const engines: VoyageEngine[] = await readNowOrCached(enginesQueryOptions(boatId), 5 * 60_000);
  return engines.filter((e) => e.is_propulsion);
}
