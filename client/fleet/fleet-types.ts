// The records of the fleet register as the service answers them, and their fixed choices.

export const kBoatTypes = ['automoteur', 'automoteur_pousseur', 'pousseur', 'barge', 'remorqueur', 'passenger', 'tanker', 'other'] as const;
export const kBoatStatuses = ['active', 'maintenance', 'laid_up', 'sold', 'scrapped'] as const;
export const kFuelTypes = ['gazole', 'gtl', 'biodiesel', 'gnl', 'electric', 'hybrid', 'other'] as const;
export const kWasteTypes = ['bilge_water', 'used_oil', 'used_grease', 'oil_filters', 'oily_rags', 'other'] as const;
export const kWasteUnits = ['l', 'm3', 'kg'] as const;
export const kEquipmentCategories = ['engine', 'auxiliary', 'pump', 'hydraulic', 'electric', 'navigation', 'safety', 'comfort', 'other'] as const;
export const kEquipmentStatuses = ['operational', 'maintenance_needed', 'out_of_service'] as const;

export interface CapacityRow {
  tirant_eau_m: number | null;
  vrac_t: number | null;
  cereales_t: number | null;
  farine_t: number | null;
  ferrailles_t: number | null;
}

export interface Boat {
  id: string;
  name: string;
  eni: string | null;
  mmsi: string | null;
  national_registration: string | null;
  call_sign: string | null;
  imo_number: string | null;
  boat_type: string;
  status: string;
  construction_year: number | null;
  length_overall: number | null;
  beam_overall: number | null;
  draft_max: number | null;
  deadweight_tonnage: number | null;
  height_above_keel_cm: number | null;
  wheelhouse_retractable: boolean;
  height_above_keel_raised_cm: number | null;
  home_port: string | null;
  flag_country_code: string | null;
  inland_vessel_type: number | null;
  euris_position_fallback: boolean;
  engine_brand: string | null;
  engine_model: string | null;
  engine_power_hp: number | null;
  engine_power_kw: number | null;
  fuel_type: string | null;
  description: string | null;
  cargo_capacity_table: CapacityRow[] | null;
  licensee_name: string | null;
  licensee_attribution_date: string | null;
  ai_analysis_id: string | null;
  source_document_url: string | null;
}

export interface EngineReading {
  hours: number;
  recordedAt: string;
}

export interface Engine {
  id: string;
  boat_id: string;
  label: string;
  is_propulsion: boolean;
  tracks_hours: boolean;
  is_main: boolean;
  brand: string | null;
  model: string | null;
  power_hp: number | null;
  power_kw: number | null;
  serial_number: string | null;
  commissioning_date: string | null;
  notes: string | null;
  last_reading: EngineReading | null;
}

export interface AisStatic {
  last_static_at: string | null;
  callsign: string | null;
  ship_type_code: number | null;
  inland_ship_type: number | string | null;
  length_meters: number | null;
  beam_meters: number | null;
  draught_meters: number | null;
}

export interface CurrentPosition {
  position: { latitude: number; longitude: number; speed_knots: number | null; course_deg: number | null; accuracy_m: number | null } | null;
  source: string | null;
  source_priority: number | null;
  age_seconds: number | null;
}

export interface LookupSource {
  name: string;
  status: string;
  latency_ms: number | null;
  reason: string | null;
}

export interface LookupConflict {
  type: 'already_in_org' | 'claimed_by_other_org';
  field: string;
  boat_name?: string | null;
  boat_id?: string | null;
}

export interface LookupPoll {
  done: boolean;
  error: string | null;
  sources: LookupSource[];
  draft: Partial<Boat> & { current_destination?: string | null };
  draft_sources: Record<string, { source: string }>;
  warnings: string[];
  conflicts: LookupConflict[];
  can_create: boolean;
}

export interface Calibration {
  factor: number;
  voyages_used: number;
  refills_used: number;
  expected_accuracy_pct: number;
  std_dev_pct: number | null;
  real_liters: number;
  estimated_liters: number;
  calibrated_at: string | null;
}

export interface ConsumptionProfile {
  engine_profile: { display_name: string | null; brand: string | null; model: string | null; power_hp: number | null; is_default: boolean };
  calibration: Calibration;
  theoretical_curve: { speed_knots: number; liters_per_hour: number }[];
  observed_points: { speed_knots: number; liters_per_hour: number; samples: number }[];
  recent_voyages: { voyage_id: string; reference: string | null; route: string | null; closed_at: string | null; estimated_liters: number | null; actual_liters: number | null }[];
}

export interface OilWasteDelivery {
  id: string;
  boat_id: string;
  delivery_date: string;
  waste_type: string;
  quantity: number;
  unit: string;
  station_name: string | null;
  location: string | null;
  confirmation_reference: string | null;
  station_stamped: boolean;
}

export interface BoatPhoto {
  id: string;
  url: string;
  caption: string | null;
  is_cover: boolean;
}

export interface CompatibleItem {
  item_id: string;
  recommended_quantity: number;
  reference: string | null;
  name: string | null;
  current_stock: number | null;
  unit: string | null;
}

export interface Equipment {
  id: string;
  boat_id: string;
  name: string;
  category: string;
  status: string;
  manufacturer: string | null;
  model: string | null;
  serial_number: string | null;
  last_inspection_date: string | null;
  next_inspection_date: string | null;
  notes: string | null;
  compatible_items?: CompatibleItem[];
}

export interface ShipType {
  code: number | string;
  name_fr: string;
  name_en: string | null;
  name_nl: string | null;
  name_de: string | null;
}
