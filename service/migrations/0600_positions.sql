-- Boat positions: the accepted fixes of every source (the trace, the current position, the
-- voyage's progress), the boat's own AIS static and declared voyage data, and the keys the
-- on-board relays post with. Traffic around the boats is held in memory only.
CREATE TABLE boat_positions (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL REFERENCES boats (id),
  voyage_id TEXT,
  source TEXT NOT NULL,
  latitude DOUBLE PRECISION NOT NULL,
  longitude DOUBLE PRECISION NOT NULL,
  speed_knots DOUBLE PRECISION,
  course_deg DOUBLE PRECISION,
  heading_deg DOUBLE PRECISION,
  navigation_status BIGINT,
  accuracy_m DOUBLE PRECISION,
  received_at TEXT NOT NULL,
  created_at TEXT NOT NULL
);
-- One fix per boat, source and instant: a replayed line is a duplicate, never a second fix.
CREATE UNIQUE INDEX boat_positions_boat_source_time ON boat_positions (boat_id, source, received_at);
-- The trace of a voyage in time order.
CREATE INDEX boat_positions_voyage_time ON boat_positions (voyage_id, received_at) WHERE voyage_id IS NOT NULL;

CREATE TABLE boat_ais_static (
  boat_id TEXT PRIMARY KEY REFERENCES boats (id),
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  mmsi TEXT NOT NULL,
  name TEXT,
  callsign TEXT,
  imo BIGINT,
  eni TEXT,
  ship_type_code BIGINT,
  inland_ship_type BIGINT,
  length_meters DOUBLE PRECISION,
  beam_meters DOUBLE PRECISION,
  draught_meters DOUBLE PRECISION,
  hazard_cones BIGINT,
  loaded BOOLEAN,
  ais_class TEXT,
  last_static_at TEXT NOT NULL,
  last_message_at TEXT NOT NULL
);

CREATE TABLE boat_ais_declared_voyage (
  boat_id TEXT PRIMARY KEY REFERENCES boats (id),
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  destination_text TEXT,
  draught_meters DOUBLE PRECISION,
  eta_declared TEXT,
  updated_at TEXT NOT NULL
);

-- A relay's key is shown once when issued; only its SHA-256 is kept.
CREATE TABLE boat_ingest_keys (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL REFERENCES boats (id),
  key_hash TEXT NOT NULL UNIQUE,
  label TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL,
  last_used_at TEXT,
  revoked_at TEXT
);
CREATE INDEX boat_ingest_keys_boat ON boat_ingest_keys (boat_id, created_at);
