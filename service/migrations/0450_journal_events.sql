-- The boatman's journal: every field an event carries. Quantities whose decimals must come back
-- as written (fuel taken on, tonnage) are kept as decimal texts. A deleted event keeps its row
-- as a tombstone (`deleted_at`), so a late replay of its creation is recognised and stays gone.
ALTER TABLE voyage_events ADD COLUMN latitude DOUBLE PRECISION;
ALTER TABLE voyage_events ADD COLUMN longitude DOUBLE PRECISION;
ALTER TABLE voyage_events ADD COLUMN lock_name TEXT;
ALTER TABLE voyage_events ADD COLUMN fuel_liters TEXT;
ALTER TABLE voyage_events ADD COLUMN cargo_weight_tons TEXT;
ALTER TABLE voyage_events ADD COLUMN container_count BIGINT;
ALTER TABLE voyage_events ADD COLUMN container_count_dangerous BIGINT;
ALTER TABLE voyage_events ADD COLUMN hazard_cones BIGINT;
ALTER TABLE voyage_events ADD COLUMN wait_minutes BIGINT;
ALTER TABLE voyage_events ADD COLUMN incident_type TEXT;
ALTER TABLE voyage_events ADD COLUMN incident_party TEXT;
ALTER TABLE voyage_events ADD COLUMN mooring_location TEXT;
ALTER TABLE voyage_events ADD COLUMN berth_name TEXT;
ALTER TABLE voyage_events ADD COLUMN photo_urls TEXT;
ALTER TABLE voyage_events ADD COLUMN voyage_stop_id TEXT;
ALTER TABLE voyage_events ADD COLUMN voyage_barge_id TEXT;
ALTER TABLE voyage_events ADD COLUMN was_auto_detected BOOLEAN NOT NULL DEFAULT FALSE;
ALTER TABLE voyage_events ADD COLUMN created_by_name TEXT;
-- Creation order within a voyage, the last tie-break of the journal's order.
ALTER TABLE voyage_events ADD COLUMN creation_seq BIGINT NOT NULL DEFAULT 0;
ALTER TABLE voyage_events ADD COLUMN updated_at TEXT;
ALTER TABLE voyage_events ADD COLUMN deleted_at TEXT;
