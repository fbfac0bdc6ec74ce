// The cargo dialog's starting values: the contract's figures for a loading, what remains aboard
// a convoy unit for an unloading, and whether an unloading end starts marked complete.
import type { Voyage, VoyageEvent } from '../voyages';
import { decimal } from './screen-values';
import type { TextRef } from './state-label';

export interface CargoPrefill {
  tons: string;
  boxes: string;
  dangerous: string;
  note: TextRef;
}

const round2 = (n: number) => Math.round(n * 100) / 100;
const asText = (n: number) => (n > 0 ? String(round2(n)) : '');
const sameUnit = (e: VoyageEvent, bargeId: string | null) => (e.voyage_barge_id ?? null) === (bargeId ?? null);

export function loadingPrefill(voyage: Pick<Voyage, 'cargo_tonnage_planned' | 'container_count'>): CargoPrefill | null {
  const tons = decimal(voyage.cargo_tonnage_planned);
  const boxes = decimal(voyage.container_count);
  if (tons <= 0 && boxes <= 0) return null;
  return { tons: asText(tons), boxes: asText(boxes), dangerous: '', note: { key: 'journal.capture.prefill_contract' } };
}

export interface UnitCargo {
  loadedTons: number;
  loadedBoxes: number;
  loadedDangerous: number;
  unloadedTons: number;
  unloadedBoxes: number;
}

/** What the journal says was loaded into and unloaded from one unit (null: the boat's own hold). */
export function unitCargo(events: readonly VoyageEvent[], bargeId: string | null): UnitCargo {
  const sum = (types: string[], field: (e: VoyageEvent) => number) =>
    events.filter((e) => types.includes(e.event_type) && sameUnit(e, bargeId)).reduce((t, e) => t + field(e), 0);
  const loads = ['loading', 'loading_end'];
  const unloads = ['unloading', 'unloading_end'];
  return {
    loadedTons: sum(loads, (e) => decimal(e.cargo_weight_tons)),
    loadedBoxes: sum(loads, (e) => decimal(e.container_count)),
    loadedDangerous: sum(loads, (e) => decimal(e.container_count_dangerous)),
    unloadedTons: sum(unloads, (e) => decimal(e.cargo_weight_tons)),
    unloadedBoxes: sum(unloads, (e) => decimal(e.container_count)),
  };
}

export function unloadingPrefill(events: readonly VoyageEvent[], bargeId: string | null): CargoPrefill | null {
  const c = unitCargo(events, bargeId);
  if (c.loadedTons <= 0 && c.loadedBoxes <= 0) return null;
  const begun = c.unloadedTons > 0 || c.unloadedBoxes > 0;
  return {
    tons: asText(Math.max(0, c.loadedTons - c.unloadedTons)),
    boxes: asText(Math.max(0, c.loadedBoxes - c.unloadedBoxes)),
    dangerous: begun ? '' : asText(c.loadedDangerous),
    note: begun
      ? { key: 'journal.capture.prefill_remaining', values: { charge: round2(c.loadedTons), deja: round2(c.unloadedTons) } }
      : { key: 'journal.capture.prefill_loaded' },
  };
}

/**
 * Whether "unloading complete" starts checked: when the loaded tonnage is unknown, or when what
 * would remain after this unloading is at most max(1 t, 0.5 % of the loaded tonnage).
 */
export function unloadingCompleteDefault(loadedTons: number, unloadedTons: number, thisTons: number): { checked: boolean; remaining: number } {
  const remaining = round2(loadedTons - unloadedTons - thisTons);
  if (!(loadedTons > 0)) return { checked: true, remaining };
  return { checked: remaining <= Math.max(1, (loadedTons * 5) / 1000), remaining };
}

export interface ConvoyUnit {
  bargeId: string | null;
  name: string;
  loaded: boolean;
}

/** The first unit not loaded yet for a loading, else the first unit. */
export function defaultUnit(units: readonly ConvoyUnit[], loadingEvent: boolean): ConvoyUnit | undefined {
  return (loadingEvent ? units.find((u) => !u.loaded) : undefined) ?? units[0];
}
