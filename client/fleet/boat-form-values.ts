// The boat form's values: from a boat, their checks, the payload sent, a data sheet applied.
import { isKnownNumber, parseNumber } from '../core/format/numbers';
import { textOrNull } from '../core/format/text';
import { kCapacityColumns } from './capacity-at';
import { isEmptyValue } from './enrichment-rows';
import type { Boat, CapacityRow } from './fleet-types';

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
  values.power_unit = isKnownNumber(hp) || !isKnownNumber(boat?.engine_power_kw) ? 'cv' : 'kW';
  values.engine_power = formText(isKnownNumber(hp) ? hp : boat?.engine_power_kw);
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

/** The form field showing a field the service names: the power in either unit on "engine_power"; null when the form has none. */
export function boatFormField(wire: string, values: BoatFormValues): string | null {
  if (wire === 'engine_power_hp' || wire === 'engine_power_kw') return 'engine_power';
  if (wire === 'euris_position_fallback') return wire;
  return typeof values[wire] === 'string' ? wire : null;
}
