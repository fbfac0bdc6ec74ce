-- The crew's working days per boat ("pointage"): sessions, who was aboard when, and pauses.
-- A boat has at most one open session; a member is present once per session at a time; a crew
-- runs one crew pause at a time and each member one personal pause.
CREATE TABLE crew_sessions (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  boat_id TEXT NOT NULL,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  end_reason TEXT,
  captain_user_id TEXT NOT NULL,
  start_location_name TEXT,
  start_latitude DOUBLE PRECISION,
  start_longitude DOUBLE PRECISION,
  end_location_name TEXT,
  end_latitude DOUBLE PRECISION,
  end_longitude DOUBLE PRECISION,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX crew_sessions_open_per_boat ON crew_sessions (boat_id) WHERE ended_at IS NULL;
CREATE INDEX crew_sessions_boat_start ON crew_sessions (boat_id, started_at);

CREATE TABLE crew_session_members (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  session_id TEXT NOT NULL REFERENCES crew_sessions (id) ON DELETE CASCADE,
  user_id TEXT NOT NULL,
  joined_at TEXT NOT NULL,
  left_at TEXT,
  replaced_by_user_id TEXT
);
CREATE UNIQUE INDEX crew_session_members_present ON crew_session_members (session_id, user_id) WHERE left_at IS NULL;
CREATE INDEX crew_session_members_user ON crew_session_members (organization_id, user_id);

CREATE TABLE crew_pauses (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  session_id TEXT NOT NULL REFERENCES crew_sessions (id) ON DELETE CASCADE,
  member_user_id TEXT,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  reason TEXT
);
CREATE UNIQUE INDEX crew_pauses_running_crew ON crew_pauses (session_id) WHERE ended_at IS NULL AND member_user_id IS NULL;
CREATE UNIQUE INDEX crew_pauses_running_member ON crew_pauses (session_id, member_user_id)
  WHERE ended_at IS NULL AND member_user_id IS NOT NULL;
