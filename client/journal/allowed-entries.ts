// Which events the crew may record now: the capture panel's catalogue filtered by the voyage's
// situation folded from its journal.
import type { VoyageState } from '../voyages';

export const kEntryCatalogue = [
  'lock_in', 'lock_out', 'loading_start', 'loading_end', 'unloading_start', 'unloading_end', 'fuel', 'mooring',
  'mooring_end', 'pilot_in', 'pilot_out', 'incident', 'incident_end', 'note', 'crew_change',
] as const;

export type EntryType = (typeof kEntryCatalogue)[number];

export interface EntryContext {
  state: VoyageState;
  cargoAboard: boolean;
  locksRemain: boolean;
  ballast: boolean;
}

type Rule = (c: EntryContext) => boolean;

const kCargoEntries: ReadonlySet<EntryType> = new Set(['loading_start', 'loading_end', 'unloading_start', 'unloading_end']);
const atPort = ({ state }: EntryContext) => state.mooringReason === 'mise_a_port';
const busy = ({ state }: EntryContext) => state.inLock || state.loading || state.unloading;

const kUnderway: Record<EntryType, Rule> = {
  lock_in: (c) => !busy(c) && !c.state.paused && c.locksRemain,
  lock_out: ({ state }) => state.inLock,
  loading_start: (c) => !busy(c) && !c.state.paused && !c.state.loadingComplete,
  loading_end: ({ state }) => state.loading,
  unloading_start: (c) => !c.state.inLock && !c.state.paused && c.cargoAboard,
  unloading_end: ({ state }) => state.unloading,
  fuel: () => true,
  mooring: (c) => !busy(c) && !c.state.paused,
  mooring_end: () => false,
  pilot_in: ({ state }) => !state.pilotAboard,
  pilot_out: ({ state }) => state.pilotAboard,
  incident: ({ state }) => !state.incidentOpen,
  incident_end: ({ state }) => state.incidentOpen,
  note: () => true,
  crew_change: (c) => !busy(c),
};

const kMoored: Record<EntryType, Rule> = {
  ...kUnderway,
  lock_in: () => false,
  lock_out: () => false,
  loading_start: (c) => atPort(c) && !c.state.loading && !c.state.unloading && !c.state.loadingComplete,
  unloading_start: (c) => atPort(c) && c.cargoAboard,
  mooring: () => false,
  mooring_end: () => true,
  crew_change: () => true,
};

function toFront(entries: EntryType[], entry: EntryType): EntryType[] {
  return entries.includes(entry) ? [entry, ...entries.filter((e) => e !== entry)] : entries;
}

/** The entries offered now, in catalogue order, an open mooring's and incident's end first. */
export function allowedEntries(context: EntryContext): EntryType[] {
  const rules = context.state.moored ? kMoored : kUnderway;
  const allowed = kEntryCatalogue.filter((entry) => !(context.ballast && kCargoEntries.has(entry)) && rules[entry](context));
  return toFront(toFront(allowed, 'mooring_end'), 'incident_end');
}
