// The voyage dialog's state: the step (the ways to start a new voyage, then the form), the form's
// values, the places picked from the suggestions, the stops of a voyage not created yet, the
// error shown and the wait while saving. One action per thing that happens; the reducer is pure.
import type { PortSuggestion } from './api/get-places';
import type { VoyageForm } from './voyage-form';
import { localDateTime } from './voyage-readings';
import type { DraftStop } from './voyage-stops';
import type { Voyage } from './voyage-types';

export type Step = 'choice' | 'pdf' | 'contract' | 'service' | 'form';

export interface Picked {
  departure: PortSuggestion | null;
  arrival: PortSuggestion | null;
}

export interface VoyageFormState {
  step: Step;
  form: VoyageForm;
  picked: Picked;
  drafts: DraftStop[];
  error: string | null;
  /** The service's refusals by form field ("reference", "boatId"…), shown on their fields. */
  fieldErrors: Record<string, string>;
  saving: boolean;
  /** The PC's bound boat was offered once; the user's own choice is never overwritten after. */
  boatOffered: boolean;
}

export type VoyageFormAction =
  | { type: 'picked-way'; step: Step; kind?: VoyageForm['kind'] }
  | { type: 'back' }
  | { type: 'edited'; patch: Partial<VoyageForm> }
  | { type: 'port-picked'; side: keyof Picked; port: string; place: PortSuggestion | null }
  | { type: 'reference-proposed'; reference: string }
  | { type: 'bound-boat-found'; boatId: string }
  | { type: 'drafts-changed'; drafts: DraftStop[] }
  | { type: 'refused'; error: string }
  | { type: 'save-started' }
  | { type: 'save-failed'; error: string | null; fields?: Record<string, string> }
  | { type: 'stops-refused'; kept: DraftStop[]; error: string }
  | { type: 'save-ended' };

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value).replace('.', ','));
const local = (iso: string | null | undefined) => (iso ? localDateTime(Date.parse(iso)) : '');

/** The form's values for a voyage (edit, duplicate) or a new one of `kind`. */
export function formOf(voyage: Voyage | null, kind: VoyageForm['kind']): VoyageForm {
  return {
    boatId: voyage?.boat_id ?? '',
    reference: voyage?.reference ?? '',
    kind: voyage?.kind ?? kind,
    departurePort: voyage?.departure_port ?? '',
    arrivalPort: voyage?.arrival_port ?? '',
    departurePlannedAt: local(voyage?.departure_planned_at),
    arrivalPlannedAt: local(voyage?.arrival_planned_at),
    isBallast: !!voyage?.is_ballast,
    cargoType: voyage?.cargo_type ?? '',
    cargoTonnagePlanned: text(voyage?.cargo_tonnage_planned),
    containerCount: text(voyage?.container_count),
    draughtActualM: text(voyage?.draught_actual_m),
    airDraughtCm: text(voyage?.air_draught_cm),
    notes: voyage?.notes ?? '',
    cargoNstCode: voyage?.cargo_nst_code || null,
    cargoHsCode: voyage?.cargo_hs_code || null,
    // The dangerous goods go by the cargo's name, as when a contract fills the form.
    adnName: voyage?.cargo_adn_un_number ? voyage.cargo_type ?? '' : '',
    cargoAdnUnNumber: voyage?.cargo_adn_un_number || null,
    cargoHazardCones: voyage?.cargo_hazard_cones ?? null,
    emergencyPhone: voyage?.emergency_phone ?? '',
    crewCountActual: text(voyage?.crew_count_actual),
    compositionOverride: voyage?.composition_override ?? '',
  };
}

/** A voyage opens on its form; a new one on the ways to start it. */
export function initialVoyageFormState(voyage: Voyage | null): VoyageFormState {
  return {
    step: voyage ? 'form' : 'choice',
    form: formOf(voyage, 'voyage'),
    picked: { departure: null, arrival: null },
    drafts: [],
    error: null,
    fieldErrors: {},
    saving: false,
    boatOffered: false,
  };
}

export function voyageFormReducer(state: VoyageFormState, action: VoyageFormAction): VoyageFormState {
  switch (action.type) {
    case 'picked-way':
      return { ...state, step: action.step, form: action.kind ? { ...state.form, kind: action.kind } : state.form };
    case 'back':
      return { ...state, step: 'choice' };
    case 'edited':
      return { ...state, form: { ...state.form, ...action.patch } };
    case 'port-picked': {
      const field = action.side === 'departure' ? 'departurePort' : 'arrivalPort';
      return { ...state, form: { ...state.form, [field]: action.port }, picked: { ...state.picked, [action.side]: action.place } };
    }
    case 'reference-proposed':
      // A reference typed meanwhile wins over the proposal.
      return state.form.reference ? state : { ...state, form: { ...state.form, reference: action.reference } };
    case 'bound-boat-found':
      if (state.boatOffered) return state;
      return { ...state, boatOffered: true, form: state.form.boatId ? state.form : { ...state.form, boatId: action.boatId } };
    case 'drafts-changed':
      return { ...state, drafts: action.drafts };
    case 'refused':
      return { ...state, error: action.error, fieldErrors: {} };
    case 'save-started':
      return { ...state, error: null, fieldErrors: {}, saving: true };
    case 'save-failed':
      return { ...state, error: action.error, fieldErrors: action.fields ?? {} };
    case 'stops-refused':
      // The refused stops stay in the form for a correction, never silently dropped.
      return { ...state, drafts: action.kept, error: action.error };
    case 'save-ended':
      return { ...state, saving: false };
  }
}

/** The place codes of the ports picked from the suggestions, for the voyage's body. */
export function placeFields(picked: Picked): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [side, place] of [['departure', picked.departure], ['arrival', picked.arrival]] as const) {
    if (place?.source) {
      out[`${side}PlaceCode`] = place.locode ?? '';
      out[`${side}PlaceSource`] = place.source;
    }
  }
  return out;
}
