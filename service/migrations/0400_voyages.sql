-- Voyages: one boat from a departure to an arrival (or a pusher's working day), with its plan,
-- its start and end readings and its place in the status machine
-- (planned → in_progress → completed, planned → cancelled).
CREATE TABLE voyages (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  reference TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'planned',
  kind TEXT NOT NULL DEFAULT 'voyage',
  boat_id TEXT NOT NULL,
  departure_port TEXT,
  arrival_port TEXT,
  departure_place_code TEXT,
  departure_place_source TEXT,
  arrival_place_code TEXT,
  arrival_place_source TEXT,
  departure_planned_at TEXT,
  arrival_planned_at TEXT,
  departure_actual_at TEXT,
  arrival_actual_at TEXT,
  cargo_type TEXT,
  cargo_tonnage_planned DOUBLE PRECISION,
  cargo_tonnage_actual DOUBLE PRECISION,
  container_count BIGINT,
  cargo_nst_code TEXT,
  cargo_hs_code TEXT,
  cargo_adn_un_number TEXT,
  cargo_hazard_cones BIGINT,
  emergency_phone TEXT,
  crew_count_actual BIGINT,
  air_draught_cm BIGINT,
  draught_actual_m DOUBLE PRECISION,
  composition_override TEXT,
  is_ballast BOOLEAN NOT NULL DEFAULT FALSE,
  notes TEXT,
  mission_id TEXT,
  transport_contract_id TEXT,
  fuel_tank_level_start_liters DOUBLE PRECISION,
  fuel_tank_level_end_liters DOUBLE PRECISION,
  engine_hours_start DOUBLE PRECISION,
  engine_hours_end DOUBLE PRECISION,
  vnf_toll_billed_eur_cents BIGINT,
  charter_affreteur_name TEXT,
  charter_contract_reference TEXT,
  cancel_reason TEXT,
  cancelled_at TEXT,
  is_unsaved_duplicate BOOLEAN NOT NULL DEFAULT FALSE,
  duplicate_of_id TEXT,
  -- The list's month: first 7 characters of the first present of arrival actual, arrival
  -- planned, departure actual, departure planned, creation (kept by the service on each write).
  month_key TEXT NOT NULL,
  -- Background itinerary: a change that needs a new route bumps `itinerary_version`; the worker
  -- stores the route computed for a version and marks it in `itinerary_computed_version`.
  itinerary_version BIGINT NOT NULL DEFAULT 1,
  itinerary_computed_version BIGINT NOT NULL DEFAULT 0,
  itinerary_status TEXT NOT NULL DEFAULT 'pending',
  itinerary_error TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX voyages_org_reference ON voyages (organization_id, reference);
CREATE INDEX voyages_org_created ON voyages (organization_id, created_at);
CREATE INDEX voyages_org_month ON voyages (organization_id, month_key);
CREATE INDEX voyages_boat ON voyages (boat_id, status);
-- A boat runs one voyage at a time.
CREATE UNIQUE INDEX voyages_one_running_per_boat ON voyages (boat_id) WHERE status = 'in_progress';

-- Hour-counter readings of the boat's engines taken at start and end.
CREATE TABLE voyage_engine_readings (
  voyage_id TEXT NOT NULL REFERENCES voyages (id) ON DELETE CASCADE,
  boat_engine_id TEXT NOT NULL,
  phase TEXT NOT NULL,
  hours DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (voyage_id, boat_engine_id, phase)
);

-- The voyage's journal (start and end here; the boatman's events join it).
CREATE TABLE voyage_events (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  voyage_id TEXT NOT NULL REFERENCES voyages (id) ON DELETE CASCADE,
  event_type TEXT NOT NULL,
  event_at TEXT NOT NULL,
  description TEXT,
  lock_id TEXT,
  mooring_reason TEXT,
  fuel_tank_level_liters DOUBLE PRECISION,
  engine_hours DOUBLE PRECISION,
  engine_readings TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX voyage_events_voyage ON voyage_events (voyage_id, event_at);

-- Intermediate calls; the id is chosen by the client so a replayed creation is recognised.
CREATE TABLE voyage_stops (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  voyage_id TEXT NOT NULL REFERENCES voyages (id) ON DELETE CASCADE,
  sequence BIGINT NOT NULL,
  stop_type TEXT NOT NULL,
  port TEXT NOT NULL,
  euris_isrs TEXT,
  planned_at TEXT,
  actual_at TEXT,
  cargo_type TEXT,
  cargo_tonnage_t DOUBLE PRECISION,
  cargo_container_count BIGINT,
  cargo_description TEXT,
  loi_planche_hours DOUBLE PRECISION,
  surestaries_hours DOUBLE PRECISION,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX voyage_stops_voyage ON voyage_stops (voyage_id, sequence);

-- The planned itinerary: locks in order, computed by the route planner or corrected by hand.
CREATE TABLE planned_locks (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  voyage_id TEXT NOT NULL REFERENCES voyages (id) ON DELETE CASCADE,
  sequence_order BIGINT NOT NULL,
  lock_name TEXT NOT NULL,
  waterway TEXT,
  lock_isrs TEXT NOT NULL DEFAULT '',
  lock_ref_id TEXT,
  eta_planned TEXT,
  source TEXT NOT NULL,
  segment_index BIGINT,
  distance_from_start_km DOUBLE PRECISION,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX planned_locks_voyage ON planned_locks (voyage_id, sequence_order);

-- The last computed route of a voyage (summary and the planner's answer as JSON).
CREATE TABLE voyage_routes (
  voyage_id TEXT PRIMARY KEY REFERENCES voyages (id) ON DELETE CASCADE,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  engine TEXT,
  ok BOOLEAN NOT NULL,
  error_message TEXT,
  distance_km DOUBLE PRECISION,
  duration_minutes DOUBLE PRECISION,
  locks_count BIGINT,
  boat_dimensions TEXT,
  route TEXT,
  computed_at TEXT NOT NULL
);
