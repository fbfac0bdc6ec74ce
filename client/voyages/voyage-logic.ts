// The voyage rules the screens share: the state folded from the events, the end rule, the month
// key and date line of a card, the start/end readings checks, the maintenance notice, the
// draught suggestion from a capacity table, the order of the stops and the write bodies.
import { parseNumber } from '../fleet/fleet-logic';
import type { CapacityRow } from '../fleet/fleet-types';
import type { AdnEntry, GoodsCode } from './cargo-search-api';
import type { MaintenanceDue, StopType, Voyage, VoyageEngine, VoyageEvent, VoyageStop } from './voyage-types';

export interface Message {
  key: string;
  values?: Record<string, string | number>;
}

// ---- Derived state ----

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

// ---- Cards ----

/** "YYYY-MM" of the voyage's most telling date, or null when it has none. */
export function voyageMonthKey(voyage: Voyage): string | null {
  const date = voyage.arrival_actual_at ?? voyage.arrival_planned_at ?? voyage.departure_actual_at ?? voyage.departure_planned_at ?? voyage.created_at;
  return date ? date.slice(0, 7) : null;
}

/** The month choices: the service's list, else the loaded voyages' months, newest first. */
export function monthChoices(serviceMonths: readonly string[] | undefined, voyages: readonly Voyage[]): string[] {
  if (serviceMonths && serviceMonths.length > 0) return [...serviceMonths];
  const keys = new Set(voyages.map(voyageMonthKey).filter((m): m is string => !!m));
  return [...keys].sort().reverse();
}

export interface DateLine {
  first: string | null;
  second: string | null;
  planned: boolean;
}

const dayOf = (iso: string | null) => (iso ? iso.slice(0, 10) : null);

/** The card's dates: first and second (null when the same day or absent), and whether planned. */
export function voyageDateLine(voyage: Voyage): DateLine {
  const first = voyage.departure_actual_at ?? voyage.departure_planned_at;
  const second = voyage.arrival_actual_at ?? voyage.arrival_planned_at;
  const planned = first ? !voyage.departure_actual_at : !!second && !voyage.arrival_actual_at;
  const sameDay = first && second && dayOf(first) === dayOf(second);
  return { first: first ?? second, second: first && !sameDay ? second : null, planned };
}

export type ListStatus = 'all' | 'planned' | 'in_progress' | 'completed' | 'cancelled';
export const kListStatuses: readonly ListStatus[] = ['all', 'planned', 'in_progress', 'completed', 'cancelled'];

export function isListStatus(value: unknown): value is ListStatus {
  return typeof value === 'string' && (kListStatuses as readonly string[]).includes(value);
}

/** The initial status filter: a status in the page URL wins once, then the remembered one. */
export function initialStatus(urlStatus: string | null, stored: string | null): ListStatus {
  if (urlStatus && urlStatus !== 'all' && isListStatus(urlStatus)) return urlStatus;
  return isListStatus(stored) ? stored : 'all';
}

export interface VoyageActions {
  edit: boolean;
  duplicate: boolean;
  start: boolean;
  end: boolean;
  cancel: boolean;
}

export function voyageActions(voyage: Voyage, can: (permission: string) => boolean): VoyageActions {
  const own = !voyage.is_chartered;
  return {
    edit: own && can('voyage:update'),
    duplicate: own && can('voyage:create'),
    start: own && voyage.status === 'planned' && can('voyage:start'),
    end: own && voyage.status === 'in_progress' && can('voyage:end'),
    cancel: own && voyage.status === 'planned' && can('voyage:cancel'),
  };
}

// ---- Readings (start and end) ----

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

/** The checks before the consumption question; the first refusal, or null. */
export function readingsRefusal(input: ReadingsInput, ctx: ReadingsContext): Message | null {
  const consumedTyped = input.mode === 'end' && input.fuelMode === 'consumed' && input.consumedText.trim() !== '';
  if (consumedTyped && ctx.startFuel === null) return { key: 'voyages.readings.consumed_without_start' };
  const hours = parseReading(input.hoursText);
  if (input.mode === 'end' && hours !== null && ctx.startHours !== null && hours < ctx.startHours) {
    return { key: 'voyages.readings.hours_below_start', values: { value: hours, min: ctx.startHours } };
  }
  for (const engine of ctx.engines) {
    const value = parseNumber(input.engineTexts[engine.id]);
    const last = engine.last_reading?.hours ?? null;
    if (value !== null && last !== null && value < last) {
      return { key: 'voyages.readings.engine_below_last', values: { name: engine.label, value, min: last } };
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
export function catchUpRefusal(input: ReadingsInput, now: number): Message | null {
  if (!input.catchUp) return null;
  if (input.catchUpText.trim() === '') return { key: 'voyages.readings.catch_up_empty' };
  const at = new Date(input.catchUpText).getTime();
  if (!Number.isFinite(at)) return { key: 'voyages.readings.catch_up_invalid' };
  if (at > now + 60_000) return { key: 'voyages.readings.catch_up_future' };
  return null;
}

/** The checks after the consumption question, then the readings to send. */
export function readingsResult(input: ReadingsInput, ctx: ReadingsContext, skipReadings = false): { error: Message } | { result: ReadingsResult } {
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
    if (value === null || value < 0) return { error: { key: 'voyages.readings.engine_invalid', values: { name: engine.label } } };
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

// ---- Maintenance notice ----

export interface MaintenanceNotice {
  overdue: boolean;
  items: MaintenanceDue[];
}

/** The items to tell after an end, overdue first; null when none. */
export function maintenanceNotice(due: readonly MaintenanceDue[] | null | undefined): MaintenanceNotice | null {
  const items = (due ?? []).filter((m) => m.notify && (m.status === 'upcoming' || m.status === 'overdue'));
  if (items.length === 0) return null;
  const sorted = [...items.filter((m) => m.status === 'overdue'), ...items.filter((m) => m.status !== 'overdue')];
  return { overdue: sorted[0].status === 'overdue', items: sorted };
}

/** The parts of one item's line, as text keys. */
export function maintenanceParts(item: MaintenanceDue): Message[] {
  const parts: Message[] = [];
  if (item.hours_remaining !== null && item.hours_remaining !== undefined) {
    const hours = Math.round(Math.abs(item.hours_remaining));
    parts.push({ key: item.hours_remaining <= 0 ? 'voyages.maintenance.hours_over' : 'voyages.maintenance.hours_left', values: { hours } });
    if (item.next_due_hours !== null && item.next_due_hours !== undefined) {
      parts.push({ key: 'voyages.maintenance.due_hours', values: { hours: Math.round(item.next_due_hours * 10) / 10 } });
    }
  }
  if (item.days_remaining !== null && item.days_remaining !== undefined && item.next_due_date) {
    parts.push(item.days_remaining <= 0
      ? { key: 'voyages.maintenance.date_over', values: { date: item.next_due_date } }
      : { key: 'voyages.maintenance.date_left', values: { date: item.next_due_date, days: item.days_remaining } });
  }
  return parts;
}

// ---- Draught suggestion ----

type CapacityColumn = 'vrac_t' | 'cereales_t' | 'ferrailles_t' | 'farine_t';

export function capacityColumn(cargoType: string | null | undefined): CapacityColumn {
  // Words are matched from their start, so that "sable" is not taken for "blé" nor "maison" for "maïs".
  const words = (cargoType ?? '').toLowerCase().split(/[^\p{L}]+/u).filter(Boolean);
  const has = (stems: string[]) => stems.some((stem) => words.some((word) => word.startsWith(stem)));
  if (has(['farine'])) return 'farine_t';
  if (has(['ferraille', 'métal', 'metal', 'déchet', 'dechet'])) return 'ferrailles_t';
  if (has(['céréale', 'cereale', 'blé', 'ble', 'orge', 'malt', 'maïs', 'mais', 'colza'])) return 'cereales_t';
  return 'vrac_t';
}

/** The draught for the tonnage from the table (metres, 2 decimals), or null. */
export function suggestDraught(table: readonly CapacityRow[] | null | undefined, cargoType: string | null | undefined, tonnage: number | null): number | null {
  if (!table || tonnage === null || !(tonnage > 0)) return null;
  const column = capacityColumn(cargoType);
  const rows = table
    .map((r) => ({ t: r[column], d: r.tirant_eau_m }))
    .filter((r): r is { t: number; d: number } => typeof r.t === 'number' && typeof r.d === 'number' && r.t > 0)
    .sort((a, b) => a.d - b.d);
  if (rows.length === 0) return null;
  if (tonnage <= rows[0].t) return rows[0].d;
  const last = rows[rows.length - 1];
  if (tonnage >= last.t) return last.d;
  for (let i = 1; i < rows.length; i++) {
    const a = rows[i - 1];
    const b = rows[i];
    const low = Math.min(a.t, b.t);
    const high = Math.max(a.t, b.t);
    if (tonnage >= low && tonnage <= high && high > low) {
      const d = a.d + ((tonnage - a.t) * (b.d - a.d)) / (b.t - a.t);
      return Math.round(d * 100) / 100;
    }
  }
  return null;
}

// ---- Stops ----

export type StopOrder = 'sequence' | 'planned' | 'type';
const kTypeRank: Record<StopType, number> = { loading: 0, transit: 1, unloading: 2 };

export function sortStops(stops: readonly VoyageStop[], order: StopOrder): VoyageStop[] {
  const bySequence = (a: VoyageStop, b: VoyageStop) => a.sequence - b.sequence;
  const compare: Record<StopOrder, (a: VoyageStop, b: VoyageStop) => number> = {
    sequence: bySequence,
    planned: (a, b) => {
      if (!a.planned_at !== !b.planned_at) return a.planned_at ? -1 : 1;
      const diff = a.planned_at && b.planned_at ? Date.parse(a.planned_at) - Date.parse(b.planned_at) : 0;
      return diff || bySequence(a, b);
    },
    type: (a, b) => kTypeRank[a.stop_type] - kTypeRank[b.stop_type] || bySequence(a, b),
  };
  return [...stops].sort(compare[order]);
}

/** The ids in the new order after moving one stop up (-1) or down (+1); null at an end. */
export function movedStopIds(stops: readonly VoyageStop[], index: number, step: -1 | 1): string[] | null {
  const target = index + step;
  if (target < 0 || target >= stops.length) return null;
  const ids = stops.map((s) => s.id);
  [ids[index], ids[target]] = [ids[target], ids[index]];
  return ids;
}

export interface StopForm {
  stopType: StopType;
  port: string;
  eurisIsrs: string | null;
  plannedAt: string;
  actualAt: string;
  cargoType: string;
  cargoTonnageT: string;
  cargoContainerCount: string;
  cargoDescription: string;
  loiPlancheHours: string;
  surestariesHours: string;
  notes: string;
}

const textOrNull = (text: string) => (text.trim() === '' ? null : text.trim());
const instantOrNull = (local: string) => (local.trim() === '' ? null : new Date(local).toISOString());

export function stopFormRefusal(form: StopForm): Message | null {
  if (form.port.trim() === '') return { key: 'voyages.stop.port_required' };
  if (form.stopType !== 'transit' && form.surestariesHours.trim() !== '') {
    const value = Number(form.surestariesHours.trim().replace(',', '.'));
    if (!Number.isFinite(value) || value < 0) return { key: 'voyages.stop.surestaries_invalid' };
  }
  return null;
}

export function stopBody(form: StopForm): Record<string, unknown> {
  const cargo = form.stopType !== 'transit';
  return {
    stopType: form.stopType,
    port: form.port.trim(),
    eurisIsrs: form.eurisIsrs,
    plannedAt: instantOrNull(form.plannedAt),
    actualAt: instantOrNull(form.actualAt),
    cargoType: cargo ? textOrNull(form.cargoType) : null,
    cargoTonnageT: cargo ? parseNumber(form.cargoTonnageT) : null,
    cargoContainerCount: cargo ? parseNumber(form.cargoContainerCount) : null,
    cargoDescription: cargo ? textOrNull(form.cargoDescription) : null,
    loiPlancheHours: cargo ? parseNumber(form.loiPlancheHours) : null,
    surestariesHours: cargo ? parseNumber(form.surestariesHours) : null,
    notes: textOrNull(form.notes),
  };
}

// ---- Voyage form ----

export interface VoyageForm {
  boatId: string;
  reference: string;
  kind: 'voyage' | 'day';
  departurePort: string;
  arrivalPort: string;
  departurePlannedAt: string;
  arrivalPlannedAt: string;
  isBallast: boolean;
  cargoType: string;
  cargoTonnagePlanned: string;
  containerCount: string;
  draughtActualM: string;
  airDraughtCm: string;
  notes: string;
  /** Goods codes, set only by picking a suggestion of the cargo field. */
  cargoNstCode: string | null;
  cargoHsCode: string | null;
  /** The text of the dangerous-goods field (not sent). */
  adnName: string;
  cargoAdnUnNumber: string | null;
  cargoHazardCones: number | null;
  emergencyPhone: string;
  crewCountActual: string;
  compositionOverride: string;
}

/** The cargo field typed by hand: the name only, no goods codes. */
export function cargoTyped(text: string): Pick<VoyageForm, 'cargoType' | 'cargoNstCode' | 'cargoHsCode'> {
  return { cargoType: text, cargoNstCode: null, cargoHsCode: null };
}

/** The name a goods-code suggestion shows and gives the cargo. */
export function goodsName(goods: GoodsCode): string {
  return goods.name_fr || goods.code;
}

export function cargoPicked(goods: GoodsCode): Pick<VoyageForm, 'cargoType' | 'cargoNstCode' | 'cargoHsCode'> {
  return { cargoType: goodsName(goods), cargoNstCode: goods.nst_code || null, cargoHsCode: goods.code || null };
}

/** The dangerous-goods field typed by hand: no UN number, no cones. */
export function adnTyped(text: string): Pick<VoyageForm, 'adnName' | 'cargoAdnUnNumber' | 'cargoHazardCones'> {
  return { adnName: text, cargoAdnUnNumber: null, cargoHazardCones: null };
}

export function adnPicked(entry: AdnEntry): Pick<VoyageForm, 'adnName' | 'cargoAdnUnNumber' | 'cargoHazardCones'> {
  return { adnName: entry.proper_shipping_name_fr, cargoAdnUnNumber: entry.un_number, cargoHazardCones: entry.hazard_cones ?? 0 };
}

/**
 * Boat and reference are required; so is the emergency phone of a dangerous cargo (a UN number
 * set on a voyage that is not a ballast run, whose declaration section is hidden).
 */
export function voyageFormRefusal(form: VoyageForm): Message | null {
  if (form.boatId === '' || form.reference.trim() === '') return { key: 'voyages.form.required' };
  if (!form.isBallast && form.cargoAdnUnNumber && form.emergencyPhone.trim() === '') return { key: 'voyages.form.declaration.phone_required' };
  return null;
}

export function voyageBody(form: VoyageForm): Record<string, unknown> {
  const ports = form.kind !== 'day';
  const cargo = !form.isBallast;
  return {
    boatId: form.boatId,
    reference: form.reference.trim(),
    kind: form.kind,
    departurePort: ports ? textOrNull(form.departurePort) : null,
    arrivalPort: ports ? textOrNull(form.arrivalPort) : null,
    departurePlannedAt: instantOrNull(form.departurePlannedAt),
    arrivalPlannedAt: instantOrNull(form.arrivalPlannedAt),
    isBallast: form.isBallast,
    cargoType: cargo ? textOrNull(form.cargoType) : null,
    cargoTonnagePlanned: cargo ? parseNumber(form.cargoTonnagePlanned) : null,
    containerCount: cargo ? parseNumber(form.containerCount) : null,
    ...(cargo ? {} : { transportContractId: null }),
    draughtActualM: parseNumber(form.draughtActualM),
    airDraughtCm: parseNumber(form.airDraughtCm),
    notes: textOrNull(form.notes),
    cargoNstCode: form.cargoNstCode,
    cargoHsCode: form.cargoHsCode,
    cargoAdnUnNumber: form.cargoAdnUnNumber,
    cargoHazardCones: form.cargoHazardCones,
    emergencyPhone: textOrNull(form.emergencyPhone),
    crewCountActual: parseNumber(form.crewCountActual),
    compositionOverride: textOrNull(form.compositionOverride),
  };
}

// ---- Lock opening hours ----

export interface LockHoursInput {
  is_24h?: boolean;
  closed?: boolean;
  open_from?: string | null;
  open_to?: string | null;
  windows?: { start: string; end: string; status?: string | null }[];
}

export interface LockHoursLine {
  /** A text key ("open 24 h", "closed today"), or the opening span in `text`. */
  key: string | null;
  text: string;
  closed: boolean;
  commercial: boolean;
  tip: string;
}

export function lockHoursLine(hours: LockHoursInput | null | undefined): LockHoursLine | null {
  if (!hours) return null;
  const windows = hours.windows ?? [];
  const commercial = windows.some((w) => (w.status ?? '').toLowerCase().includes('commercial'));
  const tip = windows.map((w) => `${w.start}–${w.end}${w.status ? ` · ${w.status}` : ''}`).join('\n');
  if (hours.is_24h) return { key: 'voyages.route.open_24h', text: '', closed: false, commercial, tip };
  if (hours.closed) return { key: 'voyages.route.closed_today', text: '', closed: true, commercial, tip };
  if (hours.open_from && hours.open_to) return { key: null, text: `${hours.open_from}–${hours.open_to}`, closed: false, commercial, tip };
  return null;
}

// ---- Replacing a lock ----

/** A lock of the network reference carries a code with "LOCKS" and a number; one typed by hand has none. */
export function isReplaceableLock(code: string | null | undefined): boolean {
  return /LOCKS\d/i.test(code ?? '');
}

export interface LockAlternativeInput {
  isrs_code?: string | null;
  name: string;
  waterway?: string | null;
  distance_m?: number | null;
}

/** The alternatives that can be chosen (those with a code), with their distance in km to one decimal. */
export function lockAlternativeChoices<T extends LockAlternativeInput>(list: readonly T[]): (T & { isrs_code: string; distance_km: number | null })[] {
  return list.flatMap((alt) => {
    const code = alt.isrs_code?.trim();
    if (!code) return [];
    const metres = alt.distance_m;
    const km = typeof metres === 'number' && Number.isFinite(metres) ? Math.round(metres / 100) / 10 : null;
    return [{ ...alt, isrs_code: code, distance_km: km }];
  });
}

export interface ReplanAnswer {
  recalculated?: boolean;
  swapped?: boolean;
}

/** What to tell after a replacement: a swap, or a replan the service had to do as a swap, says "replaced". */
export function lockReplacedMessage(mode: 'swap' | 'replan', answer: ReplanAnswer | null | undefined): { title: Message; message: Message } {
  const swapped = mode === 'swap' || (answer?.recalculated === false && answer.swapped === true);
  return swapped
    ? { title: { key: 'voyages.route.replace.swapped_title' }, message: { key: 'voyages.route.replace.swapped_text' } }
    : { title: { key: 'voyages.route.replace.replanned_title' }, message: { key: 'voyages.route.replace.replanned_text' } };
}

// ---- Water data ----

export interface WaterMeasureInput {
  name?: string | null;
  value?: number | string | null;
  unit?: string | null;
  measuredAt?: string | null;
  stale?: boolean | null;
  alarmStatus?: number | null;
}

export interface WaterDataInput {
  sequence_order: number;
  lock_name?: string | null;
  level?: WaterMeasureInput | null;
  discharge?: WaterMeasureInput | null;
}

export interface WaterMeasureLine {
  labelKey: 'voyages.route.water_level' | 'voyages.route.water_discharge';
  /** Rounded to one decimal; null shows as "—". */
  value: number | null;
  unit: string;
  stale: boolean;
  station: string | null;
  measuredAt: string | null;
}

function measureValue(value: number | string | null | undefined): number | null {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) return null;
  const number = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(number) ? Math.round(number * 10) / 10 : null;
}

/** The level then the discharge measured near a planned lock (matched on its position in the list). */
export function waterDataLines(perLock: readonly WaterDataInput[] | null | undefined, sequenceOrder: number): WaterMeasureLine[] {
  const entry = perLock?.find((w) => w.sequence_order === sequenceOrder);
  if (!entry) return [];
  const line = (labelKey: WaterMeasureLine['labelKey'], m: WaterMeasureInput | null | undefined): WaterMeasureLine => ({
    labelKey,
    value: measureValue(m?.value),
    unit: m?.unit ?? '',
    stale: m?.stale === true,
    station: m?.name || null,
    measuredAt: m?.measuredAt || null,
  });
  return [line('voyages.route.water_level', entry.level), line('voyages.route.water_discharge', entry.discharge)];
}

/** The service's explanation when it has no water data at all (not an error), else null. */
export function waterDataUnavailable(answer: { available?: boolean; message?: string | null } | null | undefined): string | null {
  return answer?.available === false && answer.message ? answer.message : null;
}
