// The readings of a start or end: their checks, the arrival level, the body sent.
import { parseNumber } from '../core/format/numbers';
import { fieldTable, type FormFieldMap } from '../core/api/field-errors';
import type { Message } from '../core/i18n/message';
import type { VoyageEngine } from './voyage-types';

/** A refusal and the dialog field it belongs to ("fuel", "consumed", "hours", "engine-<id>", "actual_at"). */
export interface FieldMessage extends Message {
  field: string;
}

export const engineField = (engineId: string) => `engine-${engineId}`;

/** A reading typed with a comma or a point: null when empty, not a number or negative. */
export function parseReading(text: string | null | undefined): number | null {
  const value = parseNumber(text);
  return value === null || value < 0 ? null : value;
}

/** A voyage's stored start value as a number, or null. */
export function storedNumber(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

export interface ReadingsInput {
  mode: 'start' | 'end';
  fuelMode: 'gauge' | 'consumed';
  fuelText: string;
  consumedText: string;
  hoursText: string;
  /** Per non-main propulsion engine id, the text typed. */
  engineTexts: Record<string, string>;
  catchUp: boolean;
  catchUpText: string;
}

export interface ReadingsContext {
  startFuel: number | null;
  startHours: number | null;
  /** The propulsion engines other than the main one. */
  engines: readonly VoyageEngine[];
  /** The main engine, whose counter the main hours are; absent or null when the boat has none. */
  main?: VoyageEngine | null;
  now: number;
}

export interface ReadingsResult {
  fuelTankLevelLiters: number | null;
  hours: number | null;
  actualAt: string;
  engineReadings?: { boat_engine_id: string; hours: number }[];
}

/** The arrival level typed or computed from the litres consumed (never below 0). */
export function arrivalLevel(input: ReadingsInput, ctx: ReadingsContext): number | null {
  if (input.mode === 'end' && input.fuelMode === 'consumed') {
    const used = parseReading(input.consumedText);
    if (used === null || ctx.startFuel === null) return null;
    return Math.max(0, ctx.startFuel - used);
  }
  return parseReading(input.fuelText);
}

export interface HighConsumption {
  lph: number;
  used: number;
  hours: number;
  arrival: number;
  start: number;
}

export const kMaxLitresPerHour = 500;

const lastHours = (engine: VoyageEngine | null | undefined) => storedNumber(engine?.last_reading?.hours);

/** The checks before the consumption question; the first refusal, or null. */
export function readingsRefusal(input: ReadingsInput, ctx: ReadingsContext): FieldMessage | null {
  const consumedTyped = input.mode === 'end' && input.fuelMode === 'consumed' && input.consumedText.trim() !== '';
  if (consumedTyped && ctx.startFuel === null) return { field: 'consumed', key: 'voyages.readings.consumed_without_start' };
  const hours = parseReading(input.hoursText);
  if (input.mode === 'end' && hours !== null && ctx.startHours !== null && hours < ctx.startHours) {
    return { field: 'hours', key: 'voyages.readings.hours_below_start', values: { value: hours, min: ctx.startHours } };
  }
  // Each counter against its engine's last reading, as the service checks it: the main hours are
  // the main engine's counter.
  const mainLast = lastHours(ctx.main);
  if (ctx.main && hours !== null && mainLast !== null && hours < mainLast) {
    return { field: 'hours', key: 'voyages.readings.engine_below_last', values: { name: ctx.main.label, value: hours, min: mainLast } };
  }
  for (const engine of ctx.engines) {
    const value = parseNumber(input.engineTexts[engine.id]);
    const last = lastHours(engine);
    if (value !== null && last !== null && value < last) {
      return { field: engineField(engine.id), key: 'voyages.readings.engine_below_last', values: { name: engine.label, value, min: last } };
    }
  }
  return null;
}

/** The end figures when the litres per engine hour exceed the limit, else null. */
export function highConsumption(input: ReadingsInput, ctx: ReadingsContext): HighConsumption | null {
  if (input.mode !== 'end') return null;
  const arrival = arrivalLevel(input, ctx);
  const endHours = parseReading(input.hoursText);
  if (arrival === null || endHours === null || ctx.startFuel === null || ctx.startHours === null) return null;
  const used = ctx.startFuel - arrival;
  const run = endHours - ctx.startHours;
  if (used <= 0 || run <= 0 || used / run <= kMaxLitresPerHour) return null;
  return { lph: used / run, used, hours: run, arrival, start: ctx.startFuel };
}

/** The catch-up instant check; the refusal, or null. */
export function catchUpRefusal(input: ReadingsInput, now: number): FieldMessage | null {
  if (!input.catchUp) return null;
  if (input.catchUpText.trim() === '') return { field: 'actual_at', key: 'voyages.readings.catch_up_empty' };
  const at = new Date(input.catchUpText).getTime();
  if (!Number.isFinite(at)) return { field: 'actual_at', key: 'voyages.readings.catch_up_invalid' };
  if (at > now + 60_000) return { field: 'actual_at', key: 'voyages.readings.catch_up_future' };
  return null;
}

/** The checks after the consumption question, then the readings to send. */
export function readingsResult(input: ReadingsInput, ctx: ReadingsContext, skipReadings = false): { error: FieldMessage } | { result: ReadingsResult } {
  const late = catchUpRefusal(input, ctx.now);
  if (late) return { error: late };
  // The instant the user confirmed, not the moment the write reaches the service: a start or end
  // queued on board and sent hours later still records when it happened.
  const actualAt = new Date(input.catchUp ? input.catchUpText : ctx.now).toISOString();
  if (skipReadings) return { result: { fuelTankLevelLiters: null, hours: null, actualAt } };
  const engineReadings: { boat_engine_id: string; hours: number }[] = [];
  for (const engine of ctx.engines) {
    const text = (input.engineTexts[engine.id] ?? '').trim();
    if (text === '') continue;
    const value = parseNumber(text);
    if (value === null || value < 0) return { error: { field: engineField(engine.id), key: 'voyages.readings.engine_invalid', values: { name: engine.label } } };
    engineReadings.push({ boat_engine_id: engine.id, hours: value });
  }
  const result: ReadingsResult = { fuelTankLevelLiters: arrivalLevel(input, ctx), hours: parseReading(input.hoursText), actualAt };
  if (engineReadings.length > 0) result.engineReadings = engineReadings;
  return { result };
}

/** The start or end call's body. */
export function readingsBody(mode: 'start' | 'end', result: ReadingsResult): Record<string, unknown> {
  const body: Record<string, unknown> = {
    fuelTankLevelLiters: result.fuelTankLevelLiters,
    [mode === 'start' ? 'engineHoursStart' : 'engineHoursEnd']: result.hours,
    actualAt: result.actualAt,
  };
  if (result.engineReadings?.length) body.engineReadings = result.engineReadings;
  return body;
}

/** "YYYY-MM-DDTHH:mm" in local time. */
export function localDateTime(at: number): string {
  const d = new Date(at);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** What the dialog opens with: the counters to prefill and the start values of an end. */
export interface ReadingsPrefill {
  fuel: number | null;
  hours: number | null;
  /** Per propulsion engine other than the main one, its counter. */
  engineHours: Record<string, number | null>;
}

/**
 * The prefill of a start or an end: every hour-meter at its engine's latest counter (the value
 * the service checks the next reading against); the main one at the higher of its engine's counter
 * and the boat's last hours (at an end, the start hours), so that the values offered are accepted
 * as they stand. The fuel: the boat's last level at a start, the voyage's start level at an end.
 */
export function readingsPrefill(
  engines: readonly VoyageEngine[],
  last: { fuel: number | null; hours: number | null },
): ReadingsPrefill {
  const main = engines.find((e) => e.is_main) ?? null;
  const others = engines.filter((e) => e !== main);
  const known = [lastHours(main), last.hours].filter((h): h is number => h !== null);
  const hours = known.length ? Math.max(...known) : null;
  return { fuel: last.fuel, hours, engineHours: Object.fromEntries(others.map((e) => [e.id, lastHours(e)])) };
}

/**
 * The service's field names on the dialog's fields: the fuel (or the litres consumed), the main
 * hour-meter, each other engine's own field ("engineReadings.<engine id>") and the catch-up
 * instant when shown; `label` names the others (the engine list, the instant) under the form.
 */
export function readingsFieldMap(
  input: Pick<ReadingsInput, 'mode' | 'fuelMode' | 'catchUp'>,
  engines: { others: readonly VoyageEngine[]; main: VoyageEngine | null },
  label: (wire: string) => string | null,
): FormFieldMap {
  const table: Record<string, string> = {
    fuelTankLevelLiters: input.mode === 'end' && input.fuelMode === 'consumed' ? 'consumed' : 'fuel',
    [input.mode === 'start' ? 'engineHoursStart' : 'engineHoursEnd']: 'hours',
  };
  if (input.catchUp) table.actualAt = 'actual_at';
  const engineOf = (wire: string) => {
    const id = wire.startsWith('engineReadings.') ? wire.slice('engineReadings.'.length) : null;
    if (id && engines.others.some((e) => e.id === id)) return engineField(id);
    return id && engines.main?.id === id ? 'hours' : null;
  };
  return fieldTable(table, engineOf, label);
}
