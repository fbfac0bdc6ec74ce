// The situation shown beside the voyage's reference, first rule that applies; a text key with
// its values (the mooring reason as its own key).
import type { VoyageEvent, VoyageState } from '../voyages';
import { latestOfType } from './screen-values';

export interface TextRef {
  key: string;
  values?: Record<string, string | number>;
}

export const mooringReasonKey = (reason: string) => `journal.mooring_reason.${reason}`;

export function stateLabel(state: VoyageState, events: readonly VoyageEvent[], reasonName: (key: string) => string): TextRef {
  const latest = events.at(-1);
  if (!state.hasStarted) return { key: 'journal.state.waiting' };
  if (latest?.event_type === 'voyage_end') return { key: 'journal.state.finished' };
  if (state.inLock) return { key: 'journal.state.in_lock' };
  if (state.loading) return { key: 'journal.state.loading' };
  if (state.unloading) return { key: 'journal.state.unloading' };
  if (state.hasArrived) return { key: 'journal.state.arrived' };
  // The fold counts a pause as moored; a pause keeps its own label.
  if (state.moored && !state.paused) {
    const mooring = latestOfType(events, 'mooring');
    const reason = mooring?.mooring_reason ? reasonName(mooringReasonKey(mooring.mooring_reason)) : '';
    const location = (mooring?.mooring_location ?? '').trim();
    if (reason && location) return { key: 'journal.state.moored_reason_location', values: { reason, location } };
    if (reason) return { key: 'journal.state.moored_reason', values: { reason } };
    return { key: 'journal.state.moored' };
  }
  if (state.paused) return { key: 'journal.state.paused' };
  if (state.pilotAboard) {
    return state.currentPilotName ? { key: 'journal.state.pilot_named', values: { name: state.currentPilotName } } : { key: 'journal.state.pilot' };
  }
  if (state.incidentOpen) return { key: 'journal.state.incident' };
  return { key: 'journal.state.underway' };
}
