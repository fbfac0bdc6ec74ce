-- The regulatory logbook: one day per boat and local date, with its crew lines. A signed day
-- keeps when and by whom, and the fingerprint of its content at that moment.
CREATE TABLE logbook_days (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL,
  entry_date TEXT NOT NULL,
  operating_mode TEXT,
  navigation_minutes BIGINT NOT NULL DEFAULT 0,
  cargo_minutes BIGINT NOT NULL DEFAULT 0,
  signed_at TEXT,
  signed_by_user_id TEXT,
  signed_by_name TEXT,
  content_hash TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX logbook_days_boat_date ON logbook_days (boat_id, entry_date);
CREATE INDEX logbook_days_org_date ON logbook_days (organization_id, entry_date);

-- A member of a day's crew. `work_periods`: JSON [{from_min, to_min}] in minutes from the day's
-- midnight, merged; `source` "session" for a line built from the crew sessions (rebuilt with
-- them), "manual" for one added or corrected by hand (kept).
CREATE TABLE logbook_crew (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  day_id TEXT NOT NULL REFERENCES logbook_days (id) ON DELETE CASCADE,
  user_id TEXT,
  crew_name TEXT NOT NULL DEFAULT '',
  crew_function TEXT NOT NULL,
  qualification TEXT,
  service_book_number TEXT,
  work_periods TEXT NOT NULL DEFAULT '[]',
  work_start TEXT,
  work_end TEXT,
  boarded_at TEXT,
  left_at TEXT,
  navigation_minutes BIGINT NOT NULL DEFAULT 0,
  is_live BOOLEAN NOT NULL DEFAULT FALSE,
  source TEXT NOT NULL DEFAULT 'manual',
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX logbook_crew_day_user ON logbook_crew (day_id, user_id);
CREATE INDEX logbook_crew_org_user ON logbook_crew (organization_id, user_id);
