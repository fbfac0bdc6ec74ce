-- The gates of a lock's chamber where their positions are known (the chart's lock gates).
CREATE TABLE ref_lock_gates (
  lock_id TEXT PRIMARY KEY,
  seq BIGINT NOT NULL,
  gate_a_lat DOUBLE PRECISION NOT NULL,
  gate_a_lng DOUBLE PRECISION NOT NULL,
  gate_b_lat DOUBLE PRECISION NOT NULL,
  gate_b_lng DOUBLE PRECISION NOT NULL
);
