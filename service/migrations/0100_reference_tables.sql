-- Waterway reference data (global, not per organisation): the network and the nomenclatures.
-- Filled by 0101 with the demo dataset and replaced by `halovarde-service load-reference DIR`.
-- `seq` keeps the order of the source files; `*_search` columns hold folded text (lower case,
-- no accents) searched with LIKE.
CREATE TABLE ref_dataset (
  name TEXT,
  version TEXT,
  description TEXT,
  snap_tolerance_m DOUBLE PRECISION,
  loaded_at TEXT
);

CREATE TABLE ref_waterways (
  id TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  name TEXT NOT NULL,
  country TEXT,
  cemt_class TEXT,
  max_length_m DOUBLE PRECISION,
  max_beam_m DOUBLE PRECISION,
  max_draught_m DOUBLE PRECISION,
  max_air_draught_m DOUBLE PRECISION,
  speed_kmh DOUBLE PRECISION,
  km_start DOUBLE PRECISION,
  km_end DOUBLE PRECISION,
  axis_json TEXT NOT NULL,
  km_anchors_json TEXT NOT NULL,
  source TEXT,
  name_search TEXT NOT NULL
);

CREATE TABLE ref_locks (
  id TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  isrs TEXT,
  name TEXT NOT NULL,
  waterway_id TEXT,
  waterway_name TEXT,
  country TEXT,
  commune TEXT,
  latitude DOUBLE PRECISION NOT NULL,
  longitude DOUBLE PRECISION NOT NULL,
  pk_km DOUBLE PRECISION,
  lock_type TEXT NOT NULL,
  chambers_json TEXT NOT NULL,
  length_max_m DOUBLE PRECISION,
  width_max_m DOUBLE PRECISION,
  draught_max_m DOUBLE PRECISION,
  fall_m DOUBLE PRECISION,
  manager TEXT,
  vhf_channel TEXT,
  phone TEXT,
  hours_pattern TEXT,
  source TEXT,
  name_search TEXT NOT NULL
);
CREATE INDEX ref_locks_isrs ON ref_locks (isrs);
CREATE INDEX ref_locks_name_search ON ref_locks (name_search);

CREATE TABLE ref_bridges (
  id TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  name TEXT NOT NULL,
  waterway_id TEXT,
  latitude DOUBLE PRECISION NOT NULL,
  longitude DOUBLE PRECISION NOT NULL,
  pk_km DOUBLE PRECISION,
  clearance_cm BIGINT,
  movable BOOLEAN NOT NULL,
  source TEXT
);

CREATE TABLE ref_ports (
  id TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  waterway_id TEXT,
  waterway_name TEXT,
  country TEXT,
  commune TEXT,
  locode TEXT,
  isrs TEXT,
  latitude DOUBLE PRECISION NOT NULL,
  longitude DOUBLE PRECISION NOT NULL,
  pk_km DOUBLE PRECISION,
  source_label TEXT,
  source TEXT,
  name_search TEXT NOT NULL
);
CREATE INDEX ref_ports_isrs ON ref_ports (isrs);
CREATE INDEX ref_ports_name_search ON ref_ports (name_search);

CREATE TABLE ref_gauging_stations (
  id TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  code TEXT,
  name TEXT NOT NULL,
  waterway_id TEXT,
  latitude DOUBLE PRECISION NOT NULL,
  longitude DOUBLE PRECISION NOT NULL,
  measures TEXT,
  provider TEXT,
  source TEXT
);

CREATE TABLE ref_hs_codes (
  code TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  nst_code TEXT,
  name_fr TEXT NOT NULL,
  source TEXT,
  search_text TEXT NOT NULL
);

CREATE TABLE ref_adn_entries (
  code TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  un_number TEXT NOT NULL,
  proper_shipping_name_fr TEXT NOT NULL,
  hazard_class TEXT,
  packing_group TEXT,
  hazard_cones BIGINT NOT NULL,
  notes TEXT,
  source TEXT,
  search_text TEXT NOT NULL
);
CREATE INDEX ref_adn_entries_un ON ref_adn_entries (un_number);

CREATE TABLE ref_inland_ship_types (
  code TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  name_fr TEXT NOT NULL,
  name_en TEXT,
  name_nl TEXT,
  name_de TEXT,
  source TEXT
);

CREATE TABLE ref_locodes (
  code TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  country TEXT NOT NULL,
  name TEXT NOT NULL,
  subdivision TEXT,
  functions TEXT,
  latitude DOUBLE PRECISION,
  longitude DOUBLE PRECISION,
  source TEXT,
  name_search TEXT NOT NULL
);
