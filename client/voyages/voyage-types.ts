// The voyage records as the service answers them (snake_case read side).
export type VoyageStatus = 'planned' | 'in_progress' | 'completed' | 'cancelled';

export interface Voyage {
  id: string;
  reference: string;
  status: VoyageStatus;
  kind: 'voyage' | 'day';
  boat_id: string;
  boat_name?: string | null;
  boat_eni?: string | null;
  boat_type?: string | null;
  departure_port: string | null;
  arrival_port: string | null;
  departure_planned_at: string | null;
  arrival_planned_at: string | null;
  departure_actual_at: string | null;
  arrival_actual_at: string | null;
  created_at: string | null;
  cargo_type: string | null;
  cargo_tonnage_planned: number | null;
  cargo_tonnage_actual?: number | string | null;
  mission_id?: string | null;
  container_count: number | null;
  hazard_cones_effective?: number | null;
  cargo_nst_code?: string | null;
  cargo_hs_code?: string | null;
  cargo_adn_un_number?: string | null;
  cargo_hazard_cones?: number | null;
  emergency_phone?: string | null;
  crew_count_actual?: number | null;
  composition_override?: string | null;
  draught_actual_m?: number | null;
  air_draught_cm?: number | null;
  is_ballast?: boolean;
  notes?: string | null;
  fuel_tank_level_start_liters: number | string | null;
  engine_hours_start: number | string | null;
  fuel_tank_level_end_liters?: number | string | null;
  engine_hours_end?: number | string | null;
  vnf_toll?: { billed_eur_cents?: number | null; carried_cargo?: boolean } | null;
  is_chartered?: boolean;
  owner_org_name?: string | null;
  charter_affreteur_name?: string | null;
  charter_contract_reference?: string | null;
}

export interface VoyageList {
  data: Voyage[];
  total: number;
  months?: string[];
}

/** One journal entry; decimals (fuel, tonnage) come as decimal strings. */
export interface VoyageEvent {
  id?: string;
  event_type: string;
  event_at?: string;
  description?: string | null;
  latitude?: number | null;
  longitude?: number | null;
  lock_id?: string | null;
  lock_name?: string | null;
  fuel_liters?: string | number | null;
  cargo_weight_tons?: string | number | null;
  container_count?: number | null;
  container_count_dangerous?: number | null;
  hazard_cones?: number | null;
  wait_minutes?: number | null;
  incident_type?: string | null;
  incident_party?: string | null;
  mooring_reason?: string | null;
  mooring_location?: string | null;
  berth_name?: string | null;
  engine_hours?: number | string | null;
  engine_readings?: { label?: string | null; hours: number | string | null; boat_engine_id?: string | null }[] | null;
  fuel_tank_level_liters?: number | string | null;
  photo_urls?: string[] | null;
  created_by_name?: string | null;
  voyage_stop_id?: string | null;
  voyage_barge_id?: string | null;
  barge_name?: string | null;
}

export type StopType = 'loading' | 'unloading' | 'transit';

export interface VoyageStop {
  id: string;
  sequence: number;
  stop_type: StopType;
  port: string;
  euris_isrs?: string | null;
  planned_at?: string | null;
  actual_at?: string | null;
  cargo_type?: string | null;
  cargo_tonnage_t?: number | null;
  cargo_container_count?: number | null;
  cargo_description?: string | null;
  loi_planche_hours?: number | null;
  surestaries_hours?: number | null;
  notes?: string | null;
}

export interface PlannedLock {
  id: string;
  sequence_order: number;
  lock_name: string;
  waterway?: string | null;
  lock_isrs?: string | null;
  eta_planned?: string | null;
  source?: string | null;
  /** The leg of the voyage the lock is on (from 0); null for a lock added by hand. */
  segment_index?: number | null;
}

/** A stop as the itinerary times it: it ends leg `segment_index`, after that leg's locks. */
export interface ItineraryStop {
  id: string;
  sequence: number;
  stop_type: StopType;
  port: string;
  planned_at?: string | null;
  actual_at?: string | null;
  loi_planche_hours?: number | null;
  segment_index: number;
  eta: string | null;
}

/** The itinerary beside its locks: the departure its ETAs start from, the stops and the arrival. */
export interface ItinerarySummary {
  status?: string | null;
  error_message?: string | null;
  departure_at?: string | null;
  departure_is_actual?: boolean;
  arrival_eta?: string | null;
  distance_km?: number | null;
  stops?: ItineraryStop[];
}

export interface PlannedLocksAnswer {
  data: PlannedLock[];
  itinerary?: ItinerarySummary;
}

export interface MaintenanceDue {
  name: string;
  boat_name?: string | null;
  notify?: boolean;
  status?: string;
  hours_remaining?: number | null;
  next_due_hours?: number | null;
  days_remaining?: number | null;
  next_due_date?: string | null;
}

export interface VoyageEngine {
  id: string;
  label: string;
  is_main?: boolean;
  is_propulsion?: boolean;
  last_reading?: { hours?: number | null } | null;
}
