-- The fleet register: boats and barges of an organisation, soft-deleted so the voyages,
-- certificates and refills that cite them keep their history.
CREATE TABLE boats (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  name TEXT NOT NULL,
  eni TEXT,
  mmsi TEXT,
  national_registration TEXT,
  call_sign TEXT,
  imo_number TEXT,
  boat_type TEXT NOT NULL DEFAULT 'automoteur',
  status TEXT NOT NULL DEFAULT 'active',
  construction_year BIGINT,
  length_overall DOUBLE PRECISION,
  beam_overall DOUBLE PRECISION,
  draft_max DOUBLE PRECISION,
  deadweight_tonnage DOUBLE PRECISION,
  height_above_keel_cm BIGINT,
  wheelhouse_retractable BOOLEAN NOT NULL DEFAULT FALSE,
  height_above_keel_raised_cm BIGINT,
  home_port TEXT,
  flag_country_code TEXT NOT NULL DEFAULT 'FR',
  inland_vessel_type BIGINT,
  euris_position_fallback BOOLEAN NOT NULL DEFAULT FALSE,
  engine_brand TEXT,
  engine_model TEXT,
  engine_power_hp DOUBLE PRECISION,
  engine_power_kw DOUBLE PRECISION,
  fuel_type TEXT,
  description TEXT,
  cargo_capacity_table TEXT,
  licensee_name TEXT,
  licensee_attribution_date TEXT,
  ai_analysis_id TEXT,
  source_document_url TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX boats_org ON boats (organization_id, deleted_at);
-- An MMSI or ENI names one boat of a fleet, and one active claim across organisations (a sold
-- or scrapped boat no longer claims its codes).
CREATE UNIQUE INDEX boats_org_mmsi ON boats (organization_id, mmsi) WHERE deleted_at IS NULL AND mmsi IS NOT NULL;
CREATE UNIQUE INDEX boats_org_eni ON boats (organization_id, eni) WHERE deleted_at IS NULL AND eni IS NOT NULL;
CREATE UNIQUE INDEX boats_claimed_mmsi ON boats (mmsi)
  WHERE deleted_at IS NULL AND mmsi IS NOT NULL AND status NOT IN ('sold', 'scrapped');
CREATE UNIQUE INDEX boats_claimed_eni ON boats (eni)
  WHERE deleted_at IS NULL AND eni IS NOT NULL AND status NOT IN ('sold', 'scrapped');

-- Engines with their own hour counters. A replaced engine is archived (archived_at,
-- replaced_by_engine_id) with its readings; a deleted one is soft-deleted.
CREATE TABLE boat_engines (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL REFERENCES boats (id),
  label TEXT NOT NULL,
  is_propulsion BOOLEAN NOT NULL DEFAULT TRUE,
  tracks_hours BOOLEAN NOT NULL DEFAULT TRUE,
  is_main BOOLEAN NOT NULL DEFAULT FALSE,
  brand TEXT,
  model TEXT,
  power_hp DOUBLE PRECISION,
  power_kw DOUBLE PRECISION,
  serial_number TEXT,
  commissioning_date TEXT,
  notes TEXT,
  replaces_engine_id TEXT,
  replaced_by_engine_id TEXT,
  archived_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX boat_engines_boat ON boat_engines (boat_id, deleted_at, archived_at);

-- Hour-counter readings: typed by hand, or recorded at voyage start, end and events.
CREATE TABLE engine_readings (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  engine_id TEXT NOT NULL REFERENCES boat_engines (id),
  hours DOUBLE PRECISION NOT NULL,
  recorded_at TEXT NOT NULL,
  source TEXT NOT NULL DEFAULT 'manual',
  voyage_id TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX engine_readings_engine ON engine_readings (engine_id, recorded_at);

-- Register look-ups (creation and enrichment by MMSI / ENI): one row per job, its per-source
-- states and merged draft kept as JSON texts. Rows are short-lived.
CREATE TABLE boat_lookups (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  user_id TEXT NOT NULL,
  mmsi TEXT,
  eni TEXT,
  boat_id TEXT,
  sources TEXT NOT NULL,
  draft TEXT NOT NULL,
  draft_sources TEXT NOT NULL,
  warnings TEXT NOT NULL,
  done BOOLEAN NOT NULL DEFAULT FALSE,
  error TEXT,
  deadline_at TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX boat_lookups_org ON boat_lookups (organization_id, created_at);

-- The calibration of a boat's consumption model (one row per boat, replaced on recalibration).
CREATE TABLE consumption_calibrations (
  boat_id TEXT PRIMARY KEY REFERENCES boats (id),
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  factor DOUBLE PRECISION NOT NULL,
  voyages_used BIGINT NOT NULL,
  refills_used BIGINT NOT NULL,
  expected_accuracy_pct DOUBLE PRECISION NOT NULL,
  std_dev_pct DOUBLE PRECISION,
  real_liters DOUBLE PRECISION NOT NULL,
  estimated_liters DOUBLE PRECISION NOT NULL,
  calibrated_at TEXT NOT NULL
);

-- The used-oil control log (CDNI): deliveries of oily waste to reception stations.
CREATE TABLE oil_waste_deliveries (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL REFERENCES boats (id),
  delivery_date TEXT NOT NULL,
  waste_type TEXT NOT NULL DEFAULT 'used_oil',
  quantity DOUBLE PRECISION NOT NULL,
  unit TEXT NOT NULL DEFAULT 'l',
  station_name TEXT,
  location TEXT,
  confirmation_reference TEXT,
  station_stamped BOOLEAN NOT NULL DEFAULT FALSE,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX oil_waste_boat ON oil_waste_deliveries (organization_id, boat_id, deleted_at);

-- On-board equipment and the stock items that fit it.
CREATE TABLE equipments (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL REFERENCES boats (id),
  name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT 'other',
  status TEXT NOT NULL DEFAULT 'operational',
  manufacturer TEXT,
  model TEXT,
  serial_number TEXT,
  last_inspection_date TEXT,
  next_inspection_date TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX equipments_boat ON equipments (organization_id, boat_id, deleted_at);

CREATE TABLE equipment_compatible_items (
  equipment_id TEXT NOT NULL REFERENCES equipments (id),
  item_id TEXT NOT NULL,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  recommended_quantity DOUBLE PRECISION NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  PRIMARY KEY (equipment_id, item_id)
);

-- Photos of a boat (the bytes are in the file store under `storage_key`); one may be the cover.
CREATE TABLE boat_photos (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL REFERENCES boats (id),
  storage_key TEXT NOT NULL,
  content_type TEXT NOT NULL,
  caption TEXT,
  is_cover BOOLEAN NOT NULL DEFAULT FALSE,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE INDEX boat_photos_boat ON boat_photos (organization_id, boat_id, deleted_at);

-- Data-sheet analyses: the uploaded PDF (in the file store) and what the AI read from it.
CREATE TABLE boat_analyses (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  storage_key TEXT NOT NULL,
  source_document_url TEXT NOT NULL,
  extracted TEXT NOT NULL,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT
);
