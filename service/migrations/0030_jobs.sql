-- Background jobs: a table-backed queue with leases, shared by every service instance.
CREATE TABLE jobs (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  organization_id TEXT,
  payload TEXT NOT NULL,
  state TEXT NOT NULL,               -- queued, running, done, abandoned
  attempts BIGINT NOT NULL DEFAULT 0,
  max_attempts BIGINT NOT NULL,
  run_at TEXT NOT NULL,
  locked_by TEXT,
  locked_until TEXT,
  last_error TEXT,
  unique_key TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  finished_at TEXT
);
CREATE INDEX jobs_due ON jobs (state, run_at);
CREATE UNIQUE INDEX jobs_unique_key ON jobs (unique_key);

-- Recurring work: the instance that moves next_run_at forward enqueues the run.
CREATE TABLE job_schedules (
  name TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  interval_seconds BIGINT NOT NULL,
  next_run_at TEXT NOT NULL,
  last_run_at TEXT
);
