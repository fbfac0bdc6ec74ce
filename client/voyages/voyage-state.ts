// A voyage's state folded from its journal, and what it allows: the end, cargo aboard.
import type { VoyageEvent } from './voyage-types';

export interface VoyageState {
  inLock: boolean;
  loading: boolean;
  unloading: boolean;
  paused: boolean;
  moored: boolean;
  hasLoaded: boolean;
  hasUnloaded: boolean;
  hasStarted: boolean;
  hasArrived: boolean;
  incidentOpen: boolean;
  currentLockId: string | null;
  pilotAboard: boolean;
  currentPilotName: string | null;
  mooringReason: string | null;
  loadingComplete: boolean;
  cargoUnloaded: boolean;
}

const kInitialState: VoyageState = {
  inLock: false, loading: false, unloading: false, paused: false, moored: false, hasLoaded: false, hasUnloaded: false,
  hasStarted: false, hasArrived: false, incidentOpen: false, currentLockId: null, pilotAboard: false,
  currentPilotName: null, mooringReason: null, loadingComplete: false, cargoUnloaded: false,
};

const startsWith = (event: VoyageEvent, prefix: string) => (event.description ?? '').startsWith(prefix);

const kEffects: Record<string, (s: VoyageState, e: VoyageEvent) => Partial<VoyageState>> = {
  voyage_start: () => ({ hasStarted: true, moored: false }),
  arrival: () => ({ hasArrived: true, moored: false }),
  lock_in: (_, e) => ({ inLock: true, moored: false, currentLockId: e.lock_id ?? null }),
  lock_out: () => ({ inLock: false, currentLockId: null }),
  loading_start: () => ({ loading: true, cargoUnloaded: false }),
  loading: () => ({ hasLoaded: true }),
  loading_end: (s, e) => ({ loading: false, hasLoaded: true, loadingComplete: s.loadingComplete || startsWith(e, '[Chargement complet]') }),
  unloading_start: () => ({ unloading: true }),
  unloading_end: (_, e) =>
    startsWith(e, '[Déchargement partiel]')
      ? { unloading: false, hasUnloaded: true }
      : { unloading: false, hasUnloaded: true, cargoUnloaded: true, loadingComplete: false },
  pause_start: () => ({ paused: true, moored: true }),
  pause_end: () => ({ paused: false, moored: false }),
  mooring: () => ({ moored: true }),
  mooring_end: () => ({ moored: false, paused: false }),
  night_stop: () => ({ moored: true }),
  pilot_in: (_, e) => ({ pilotAboard: true, currentPilotName: (e.description ?? '').trim() || null }),
  pilot_out: () => ({ pilotAboard: false, currentPilotName: null }),
  incident: () => ({ incidentOpen: true }),
  incident_end: () => ({ incidentOpen: false }),
};

/** Folds the events (ascending time) into the voyage's situation. */
export function deriveVoyageState(events: readonly VoyageEvent[]): VoyageState {
  let state = { ...kInitialState };
  for (const event of events) {
    const effect = kEffects[event.event_type];
    if (effect) state = { ...state, ...effect(state, event) };
  }
  if (state.moored) {
    for (let i = events.length - 1; i >= 0; i--) {
      const event = events[i];
      if (event.event_type === 'mooring') return { ...state, mooringReason: event.mooring_reason ?? null };
      if (event.event_type === 'night_stop') return { ...state, mooringReason: 'arret_nuit' };
    }
  }
  return state;
}

export type EndDecision = { allowed: true } | { allowed: false; reason: string };

/** Whether the running voyage may be ended; the refusal is a text key. */
export function canEndVoyage(state: VoyageState): EndDecision {
  if (state.inLock) return { allowed: false, reason: 'voyages.end.blocked_in_lock' };
  if (state.loading) return { allowed: false, reason: 'voyages.end.blocked_loading' };
  if (state.unloading) return { allowed: false, reason: 'voyages.end.blocked_unloading' };
  if (state.paused) return { allowed: false, reason: 'voyages.end.blocked_paused' };
  return { allowed: true };
}

export function hasCargoAboard(state: VoyageState): boolean {
  return state.hasLoaded && !state.unloading && !state.loading && !state.cargoUnloaded;
}
