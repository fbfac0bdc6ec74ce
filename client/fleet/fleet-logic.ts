// The fleet screens' pure rules: code inputs, the register look-up's comparison with a boat, the
// AIS transponder check, ages, engine power and readings, the boat form's payload, the capacity
// table, the consumption figures. Texts are given as translation keys with their values.
import type { AisStatic, Boat, CapacityRow, Engine, ShipType } from './fleet-types';

export interface Message {
  key: string;
  values?: Record<string, string | number>;
}

// ---- Register look-up codes ----

/** Digits only, at most `max` of them. */
export function digitsOnly(text: string, max: number): string {
  return text.replace(/\D+/g, '').slice(0, max);
}

export const cleanMmsi = (text: string) => digitsOnly(text, 9);
export const cleanEni = (text: string) => digitsOnly(text, 8);

/** A search needs a whole MMSI (9 digits) or a whole ENI (8 digits). */
export function canSearch(mmsi: string, eni: string): boolean {
  return /^\d{9}$/.test(mmsi) || /^\d{8}$/.test(eni);
}

/** The body of POST /api/boats/lookup/start: the codes that are given. */
export function lookupStartBody(mmsi: string, eni: string, boatId?: string): Record<string, string> {
  const body: Record<string, string> = {};
  if (mmsi) body.mmsi = mmsi;
  if (eni) body.eni = eni;
  if (boatId) body.boat_id = boatId;
  return body;
}

// ---- Polling ----

export const kPollEveryMs = 500;
export const kMaxPollFailures = 5;

export interface PollState {
  failures: number;
  lastError: string | null;
  stopped: boolean;
}

export const kPollStart: PollState = { failures: 0, lastError: null, stopped: false };

/** The poller's state after one poll: a success resets the failures, the fifth failure in a row stops. */
export function nextPollState(state: PollState, outcome: { ok: true; done: boolean; error?: string | null } | { ok: false; error: string }): PollState {
  if (!outcome.ok) {
    const failures = state.failures + 1;
    return { failures, lastError: outcome.error, stopped: failures >= kMaxPollFailures };
  }
  return { failures: 0, lastError: outcome.error ?? null, stopped: outcome.done || !!outcome.error };
}

// ---- Creation from a look-up draft ----

const kDraftFields = [
  'eni', 'mmsi', 'call_sign', 'construction_year', 'length_overall', 'beam_overall', 'draft_max', 'deadweight_tonnage',
  'home_port', 'licensee_name', 'licensee_attribution_date',
] as const;

export function boatFromDraft(draft: Record<string, unknown>): Record<string, unknown> {
  const body: Record<string, unknown> = {
    name: textOrNull(draft.name) ?? '(à compléter)',
    boat_type: textOrNull(draft.boat_type) ?? 'automoteur',
    flag_country_code: textOrNull(draft.flag_country_code)?.toUpperCase() ?? 'FR',
  };
  for (const field of kDraftFields) body[field] = draft[field] ?? null;
  return body;
}

// ---- Enrichment ----

export const kEnrichFields = [
  'name', 'boat_type', 'call_sign', 'construction_year', 'length_overall', 'beam_overall', 'draft_max', 'deadweight_tonnage',
  'flag_country_code', 'licensee_name', 'licensee_attribution_date',
] as const;

export interface EnrichRow {
  field: string;
  current: unknown;
  found: unknown;
  source: string | null;
  /** Ticked at first: the boat has no value for it yet. */
  empty: boolean;
}

export function isEmptyValue(value: unknown): boolean {
  return value === null || value === undefined || String(value).trim() === '';
}

/** Both empty, or the same text once trimmed and lower-cased. */
export function sameValue(a: unknown, b: unknown): boolean {
  if (isEmptyValue(a) && isEmptyValue(b)) return true;
  if (isEmptyValue(a) || isEmptyValue(b)) return false;
  return String(a).trim().toLowerCase() === String(b).trim().toLowerCase();
}

/** The fields the look-up found that differ from the boat's. */
export function enrichmentRows(boat: Record<string, unknown>, draft: Record<string, unknown>, sources: Record<string, { source: string }> = {}): EnrichRow[] {
  return kEnrichFields.flatMap((field) => {
    const found = draft[field];
    if (isEmptyValue(found) || sameValue(boat[field], found)) return [];
    return [{ field, current: boat[field] ?? null, found, source: sources[field]?.source ?? null, empty: isEmptyValue(boat[field]) }];
  });
}

/** The values to write for the ticked rows (the attribution date cut to 10 characters). */
export function enrichmentPatch(rows: readonly EnrichRow[], ticked: ReadonlySet<string>): Record<string, unknown> {
  const patch: Record<string, unknown> = {};
  for (const row of rows) {
    if (!ticked.has(row.field)) continue;
    patch[row.field] = row.field === 'licensee_attribution_date' ? String(row.found).slice(0, 10) : row.found;
  }
  return patch;
}

// ---- AIS transponder ----

export interface AisIssue extends Message {
  level: 'error' | 'warning';
}

/** Whole hours since the last static message; null when none ever came. */
export function hoursSince(iso: string | null | undefined, now: number): number | null {
  if (!iso) return null;
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return null;
  return Math.floor((now - at) / 3_600_000);
}

/** Gap in % between the entered and the AIS value: 100 when nothing was entered (0). */
export function gapPercent(entered: number, ais: number): number {
  if (entered === 0) return 100;
  return (Math.abs(ais - entered) / entered) * 100;
}

function known(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function aisIssues(boat: Pick<Boat, 'length_overall' | 'beam_overall' | 'inland_vessel_type' | 'mmsi'>, ais: AisStatic, now: number): AisIssue[] {
  const issues: AisIssue[] = [];
  const hours = hoursSince(ais.last_static_at, now);
  if (hours === null) issues.push({ level: 'error', key: 'fleet.ais.no_static' });
  else if (hours > 24) issues.push({ level: 'warning', key: 'fleet.ais.stale', values: { hours } });
  if (known(ais.beam_meters) && ais.beam_meters < 3) issues.push({ level: 'error', key: 'fleet.ais.beam_absurd', values: { beam: ais.beam_meters } });
  if (!known(ais.length_meters)) issues.push({ level: 'warning', key: 'fleet.ais.no_length' });
  if (ais.draught_meters === 0) issues.push({ level: 'warning', key: 'fleet.ais.zero_draught' });
  if (ais.ship_type_code === 20) issues.push({ level: 'warning', key: 'fleet.ais.wing_in_ground' });
  if (isEmptyValue(ais.inland_ship_type) && isEmptyValue(boat.inland_vessel_type)) issues.push({ level: 'warning', key: 'fleet.ais.no_eri' });
  const compare = (entered: number | null, aisValue: number | null, key: string) => {
    if (known(entered) && known(aisValue) && gapPercent(entered, aisValue) > 10)
      issues.push({ level: 'warning', key, values: { manual: entered, ais: aisValue } });
  };
  compare(boat.length_overall, ais.length_meters, 'fleet.ais.length_gap');
  compare(boat.beam_overall, ais.beam_meters, 'fleet.ais.beam_gap');
  if (isEmptyValue(boat.mmsi)) issues.push({ level: 'warning', key: 'fleet.ais.no_mmsi' });
  return issues;
}

/** The headline: errors counted when any, else every issue, else healthy. */
export function aisSummary(issues: readonly AisIssue[]): AisIssue | Message {
  const errors = issues.filter((i) => i.level === 'error').length;
  if (errors > 0) return { level: 'error', key: 'fleet.ais.summary_errors', values: { count: errors } };
  if (issues.length > 0) return { level: 'warning', key: 'fleet.ais.summary_warnings', values: { count: issues.length } };
  return { key: 'fleet.ais.healthy' };
}

/** "jamais", "< 1 h", "N h", "N j" (days = hours / 24 rounded). */
export function lastStaticAge(hours: number | null): Message {
  if (hours === null) return { key: 'fleet.ais.age_never' };
  if (hours < 1) return { key: 'fleet.ais.age_under_hour' };
  if (hours < 24) return { key: 'fleet.ais.age_hours', values: { hours } };
  return { key: 'fleet.ais.age_days', values: { days: Math.round(hours / 24) } };
}

/** A position's age in whole seconds, minutes, hours or days. */
export function positionAge(seconds: number): Message {
  if (seconds < 60) return { key: 'fleet.position.age_s', values: { count: Math.floor(seconds) } };
  if (seconds < 3600) return { key: 'fleet.position.age_min', values: { count: Math.floor(seconds / 60) } };
  if (seconds < 86400) return { key: 'fleet.position.age_h', values: { count: Math.floor(seconds / 3600) } };
  return { key: 'fleet.position.age_d', values: { count: Math.floor(seconds / 86400) } };
}

// ---- Engines ----

export const kHpPerKw = 1.36;

export function enginePowerHp(engine: Pick<Engine, 'power_hp' | 'power_kw'>): number | null {
  if (known(engine.power_hp) && engine.power_hp > 0) return engine.power_hp;
  if (known(engine.power_kw) && engine.power_kw > 0) return Math.round(engine.power_kw * kHpPerKw);
  return null;
}

/** The propulsion engines' count and installed power in hp. */
export function installedPower(engines: readonly Pick<Engine, 'is_propulsion' | 'power_hp' | 'power_kw'>[]): { count: number; hp: number } {
  const propulsion = engines.filter((e) => e.is_propulsion);
  return { count: propulsion.length, hp: propulsion.reduce((sum, e) => sum + (enginePowerHp(e) ?? 0), 0) };
}

/** Hours typed with a comma or a point; null when not a number of hours. */
export function parseHours(text: string): number | null {
  const cleaned = text.trim().replace(/\s+/g, '').replace(',', '.');
  if (!/^\d+(\.\d+)?$/.test(cleaned)) return null;
  return Number(cleaned);
}

/** Why the reading cannot be recorded, or null. */
export function readingRefusal(text: string, last: number | null | undefined): Message | null {
  const hours = parseHours(text);
  if (hours === null) return { key: 'fleet.engines.hours_invalid' };
  if (known(last) && hours < last) return { key: 'fleet.engines.below_last', values: { value: last } };
  return null;
}

/** "il y a N j" in whole days, "aujourd'hui" for 0 or less. */
export function readingAge(recordedAt: string, now: number): Message {
  const days = Math.floor((now - Date.parse(recordedAt)) / 86_400_000);
  return days <= 0 ? { key: 'fleet.engines.today' } : { key: 'fleet.engines.days_ago', values: { count: days } };
}

// ---- Boat form ----

export interface BoatFormValues {
  [field: string]: string | boolean | CapacityRowForm[] | undefined;
  capacity?: CapacityRowForm[];
}

export interface CapacityRowForm {
  tirant_eau_m: string;
  vrac_t: string;
  cereales_t: string;
  farine_t: string;
  ferrailles_t: string;
}

export const kTextFields = [
  'name', 'eni', 'mmsi', 'national_registration', 'call_sign', 'imo_number', 'home_port', 'engine_brand', 'engine_model',
  'description', 'licensee_name', 'licensee_attribution_date',
] as const;
export const kNumberFields = [
  'construction_year', 'length_overall', 'beam_overall', 'draft_max', 'deadweight_tonnage', 'height_above_keel_cm',
  'height_above_keel_raised_cm', 'inland_vessel_type',
] as const;
const kBargeLess = ['mmsi', 'engine_brand', 'engine_model', 'engine_power_hp', 'engine_power_kw', 'fuel_type'];
const kCapacityColumns = ['vrac_t', 'cereales_t', 'farine_t', 'ferrailles_t'] as const;

/** A number typed with a comma or a point; null when empty or not a number. */
export function parseNumber(text: string | undefined | null): number | null {
  if (text === undefined || text === null) return null;
  const cleaned = String(text).trim().replace(/\s+/g, '').replace(',', '.');
  if (cleaned === '') return null;
  const value = Number(cleaned);
  return Number.isFinite(value) ? value : null;
}

function textOrNull(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  const text = String(value).trim();
  return text === '' ? null : text;
}

/** Rows with a draught above zero, as numbers; null when none is left. */
export function capacityTableOf(rows: readonly CapacityRowForm[] | undefined): CapacityRow[] | null {
  const kept = (rows ?? []).flatMap((row) => {
    const draught = parseNumber(row.tirant_eau_m);
    if (draught === null || draught <= 0) return [];
    const out: CapacityRow = { tirant_eau_m: draught, vrac_t: null, cereales_t: null, farine_t: null, ferrailles_t: null };
    for (const column of kCapacityColumns) out[column] = parseNumber(row[column]);
    return [out];
  });
  return kept.length ? kept : null;
}

export interface FormErrors {
  [field: string]: string;
}

/** Field errors found before sending (keys of translated texts). */
export function validateBoatForm(values: BoatFormValues): FormErrors {
  const errors: FormErrors = {};
  if (!textOrNull(values.name)) errors.name = 'fleet.form.name_required';
  const eni = textOrNull(values.eni);
  if (eni && !/^\d{8}$/.test(eni)) errors.eni = 'fleet.form.eni_invalid';
  const mmsi = textOrNull(values.mmsi);
  if (mmsi && values.boat_type !== 'barge' && !/^\d{9}$/.test(mmsi)) errors.mmsi = 'fleet.form.mmsi_invalid';
  const year = parseNumber(values.construction_year as string);
  if (year !== null && (!Number.isInteger(year) || year < 1900 || year > 2100)) errors.construction_year = 'fleet.form.year_invalid';
  for (const field of ['height_above_keel_cm', 'height_above_keel_raised_cm']) {
    const h = parseNumber(values[field] as string);
    if (h !== null && (!Number.isInteger(h) || h < 0 || h > 5000)) errors[field] = 'fleet.form.height_invalid';
  }
  const flag = textOrNull(values.flag_country_code);
  if (flag && !/^[A-Za-z]{2}$/.test(flag)) errors.flag_country_code = 'fleet.form.flag_invalid';
  if (values.euris_position_fallback === true && !mmsi) errors.euris_position_fallback = 'fleet.form.euris_needs_mmsi';
  return errors;
}

export interface PayloadOptions {
  editing: boolean;
  analysis?: { ai_analysis_id: string; source_document_url: string | null } | null;
}

/** The body of POST / PATCH /api/boats from the form's values. */
export function boatPayload(values: BoatFormValues, options: PayloadOptions): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  for (const field of kTextFields) body[field] = textOrNull(values[field]);
  for (const field of kNumberFields) body[field] = parseNumber(values[field] as string);
  body.boat_type = textOrNull(values.boat_type) ?? 'automoteur';
  body.fuel_type = textOrNull(values.fuel_type);
  body.flag_country_code = textOrNull(values.flag_country_code)?.toUpperCase() ?? 'FR';
  body.wheelhouse_retractable = values.wheelhouse_retractable === true;
  body.euris_position_fallback = values.euris_position_fallback === true;
  if (!body.wheelhouse_retractable) body.height_above_keel_raised_cm = null;
  const power = parseNumber(values.engine_power as string);
  if (values.power_unit === 'cv') body.engine_power_hp = power;
  else body.engine_power_kw = power;
  body.cargo_capacity_table = capacityTableOf(values.capacity);
  if (body.boat_type === 'barge') for (const field of kBargeLess) delete body[field];
  if (options.editing) body.status = textOrNull(values.status) ?? 'active';
  if (!options.editing && options.analysis) {
    body.ai_analysis_id = options.analysis.ai_analysis_id;
    body.source_document_url = options.analysis.source_document_url;
  }
  return body;
}

function formText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** The form's values for a boat (or the defaults of a new one of the given type). */
export function formValuesOf(boat: Partial<Boat> | null, type = 'automoteur'): BoatFormValues {
  const values: BoatFormValues = {};
  for (const field of [...kTextFields, ...kNumberFields]) values[field] = formText(boat?.[field]);
  values.boat_type = boat?.boat_type ?? type;
  values.status = boat?.status ?? 'active';
  values.fuel_type = formText(boat?.fuel_type);
  values.flag_country_code = boat?.flag_country_code ?? 'FR';
  values.wheelhouse_retractable = !!boat?.wheelhouse_retractable;
  values.euris_position_fallback = !!boat?.euris_position_fallback;
  const hp = boat?.engine_power_hp;
  values.power_unit = known(hp) || !known(boat?.engine_power_kw) ? 'cv' : 'kW';
  values.engine_power = formText(known(hp) ? hp : boat?.engine_power_kw);
  values.capacity = (boat?.cargo_capacity_table ?? []).map((row) => ({
    tirant_eau_m: formText(row.tirant_eau_m), vrac_t: formText(row.vrac_t), cereales_t: formText(row.cereales_t),
    farine_t: formText(row.farine_t), ferrailles_t: formText(row.ferrailles_t),
  }));
  return values;
}

export interface PdfExtract {
  name?: string | null;
  eni?: string | null;
  mmsi?: string | null;
  boat_type?: string | null;
  construction_year?: number | null;
  length_overall_m?: number | null;
  beam_overall_m?: number | null;
  draft_max_m?: number | null;
  deadweight_tonnage_t?: number | null;
  home_port?: string | null;
  engine?: { brand?: string | null; power_kw?: number | null } | null;
  cargo_capacity_table?: Partial<CapacityRow>[] | null;
  notes?: string | null;
}

/** The form after a data sheet was read: found values replace the fields, power in kW, no scrap. */
export function applyPdfExtract(values: BoatFormValues, extracted: PdfExtract): BoatFormValues {
  const next: BoatFormValues = { ...values };
  const put = (field: string, value: unknown) => {
    if (!isEmptyValue(value)) next[field] = String(value);
  };
  put('name', extracted.name);
  put('eni', extracted.eni);
  put('mmsi', extracted.mmsi);
  put('boat_type', extracted.boat_type);
  put('construction_year', extracted.construction_year);
  put('length_overall', extracted.length_overall_m);
  put('beam_overall', extracted.beam_overall_m);
  put('draft_max', extracted.draft_max_m);
  put('deadweight_tonnage', extracted.deadweight_tonnage_t);
  put('home_port', extracted.home_port);
  put('engine_brand', extracted.engine?.brand);
  if (!isEmptyValue(extracted.engine?.power_kw)) {
    next.power_unit = 'kW';
    next.engine_power = String(extracted.engine!.power_kw);
  }
  put('description', extracted.notes);
  if (extracted.cargo_capacity_table?.length) {
    next.capacity = extracted.cargo_capacity_table.map((row) => ({
      tirant_eau_m: formText(row.tirant_eau_m), vrac_t: formText(row.vrac_t), cereales_t: formText(row.cereales_t),
      farine_t: formText(row.farine_t), ferrailles_t: '',
    }));
  }
  return next;
}

// ---- Capacity table ----

export type CapacityColumn = (typeof kCapacityColumns)[number];
export { kCapacityColumns };

/**
 * The tonnage of a column at a draught, by straight lines between the table's rows; null outside
 * the table's draughts or without two known values around it.
 */
export function capacityAt(table: readonly CapacityRow[] | null | undefined, draught: number, column: CapacityColumn): number | null {
  const points = (table ?? [])
    .filter((r): r is CapacityRow & { tirant_eau_m: number } => known(r.tirant_eau_m) && known(r[column]))
    .map((r) => [r.tirant_eau_m, r[column] as number] as const)
    .sort((a, b) => a[0] - b[0]);
  if (points.length === 0 || !Number.isFinite(draught)) return null;
  for (let i = 0; i < points.length; i += 1) {
    const [d, t] = points[i];
    if (draught === d) return t;
    if (draught < d) {
      if (i === 0) return null;
      const [d0, t0] = points[i - 1];
      return t0 + ((t - t0) * (draught - d0)) / (d - d0);
    }
  }
  return null;
}

// ---- Consumption ----

export function calibrationBadge(refillsUsed: number, accuracyPct: number): Message & { tone: 'success' | 'info' | 'warning' } {
  const pct = Math.round(accuracyPct);
  if (refillsUsed >= 4) return { key: 'fleet.consumption.calibrated', values: { pct }, tone: 'success' };
  if (refillsUsed >= 1) return { key: 'fleet.consumption.calibrating', values: { pct }, tone: 'info' };
  return { key: 'fleet.consumption.uncalibrated', values: { pct }, tone: 'warning' };
}

export function markerRadius(samples: number): number {
  return Math.min(6, 2 + Math.log2(samples + 1));
}

export function chartScale(points: readonly { speed_knots: number; liters_per_hour: number }[]): { maxSpeed: number; maxLph: number } {
  const maxSpeed = Math.max(9, ...points.map((p) => p.speed_knots));
  const maxLph = Math.max(50, ...points.map((p) => p.liters_per_hour));
  return { maxSpeed, maxLph };
}

/** "+12.5" / "-3.0": actual against estimated, in %, when both are above 0. */
export function voyageDelta(estimated: number | null | undefined, actual: number | null | undefined): string | null {
  if (!known(estimated) || !known(actual) || estimated <= 0 || actual <= 0) return null;
  const delta = ((actual - estimated) / estimated) * 100;
  return `${delta >= 0 ? '+' : '-'}${Math.abs(delta).toFixed(1)}`;
}

// ---- Ship types ----

export function shipTypeLabel(type: ShipType, language: string): string {
  const own = (type as unknown as Record<string, unknown>)[`name_${language.slice(0, 2)}`];
  if (typeof own === 'string' && own) return own;
  if (type.name_fr) return type.name_fr;
  return String(type.code);
}

// ---- List ----

/** The boats visible on this PC: only the bound boat for crews of a PC bound to one. */
export function visibleBoats<T extends { id: string }>(boats: readonly T[], boundBoatId: string | null, ownerOrAdmin: boolean): T[] {
  if (!boundBoatId || ownerOrAdmin) return [...boats];
  return boats.filter((b) => b.id === boundBoatId);
}

export function splitFleet<T extends { boat_type: string }>(boats: readonly T[]): { boats: T[]; barges: T[] } {
  return { boats: boats.filter((b) => b.boat_type !== 'barge'), barges: boats.filter((b) => b.boat_type === 'barge') };
}

/** The type's label key ("special" reads as "other"). */
export function boatTypeKey(type: string | null | undefined): string {
  const known = ['automoteur', 'automoteur_pousseur', 'pousseur', 'barge', 'remorqueur', 'passenger', 'tanker', 'other'];
  return `fleet.type.${type && known.includes(type) ? type : 'other'}`;
}
