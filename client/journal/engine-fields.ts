// The hour-meter fields of a reading: which engines get one (those with an hour counter: the
// propulsion ones for a start or end, all of them for a mooring), how the main one is labelled,
// and the values an edit opens with.
import type { Voyage, VoyageEvent } from '../voyages';
import type { TextRef } from './state-label';

export interface ReadingEngine {
  id: string;
  label: string;
  is_main?: boolean;
  is_propulsion?: boolean;
  tracks_hours?: boolean;
}

export interface EngineFieldSet {
  /** The engine the main hour-meter field stands for (sent as `engineHours`), if the boat has one. */
  main: ReadingEngine | null;
  /** One field each, sent in `engineReadings`. */
  others: ReadingEngine[];
  mainLabel: TextRef;
}

export interface ReadingTexts {
  engineHours: string;
  tankLevel: string;
  readings: { engineId: string; value: string }[];
}

/** The fields of a start or end (`phase`) or of a mooring. */
export function engineFields(engines: readonly ReadingEngine[], purpose: 'phase' | 'mooring'): EngineFieldSet {
  // Only engines with an hour counter have a meter to read.
  const kept = engines.filter((e) => e.tracks_hours && (purpose === 'mooring' || e.is_propulsion));
  const main = kept.find((e) => e.is_main) ?? null;
  const others = kept.filter((e) => e !== main);
  const mainLabel: TextRef = main && others.length > 0
    ? { key: 'journal.capture.counter_of', values: { name: main.label } }
    : { key: purpose === 'phase' ? 'journal.edit.engine_hours' : 'journal.capture.engine_hours' };
  return { main, others, mainLabel };
}

const asText = (value: number | string | null | undefined) => {
  if (value === null || value === undefined || value === '') return '';
  return String(value);
};

/**
 * What an edit opens with: for a start or end the voyage's readings of that phase (the event's
 * own when the voyage has none), for a mooring the event's; one text per other engine.
 */
export function initialReadings(event: VoyageEvent, voyage: Pick<Voyage, 'engine_hours_start' | 'engine_hours_end' | 'fuel_tank_level_start_liters' | 'fuel_tank_level_end_liters'>, others: readonly ReadingEngine[]): ReadingTexts {
  const phase = event.event_type === 'voyage_start' ? 'start' : event.event_type === 'voyage_end' ? 'end' : null;
  const hours = phase === 'start' ? voyage.engine_hours_start : phase === 'end' ? voyage.engine_hours_end : null;
  const tank = phase === 'start' ? voyage.fuel_tank_level_start_liters : phase === 'end' ? voyage.fuel_tank_level_end_liters : null;
  const recorded = event.engine_readings ?? [];
  return {
    engineHours: asText(hours ?? event.engine_hours),
    tankLevel: asText(tank ?? event.fuel_tank_level_liters),
    readings: others.map((e) => ({ engineId: e.id, value: asText(recorded.find((r) => r.boat_engine_id === e.id)?.hours) })),
  };
}
