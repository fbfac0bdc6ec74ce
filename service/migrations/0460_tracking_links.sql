-- Sharing a voyage's progress with the carrier's customer: one record per voyage (recipient,
-- last send, revocation, access counts) and the tokens sent, stored as SHA-256 hashes only.
CREATE TABLE voyage_tracking_links (
  voyage_id TEXT PRIMARY KEY REFERENCES voyages (id) ON DELETE CASCADE,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  email TEXT NOT NULL,
  last_shared_at TEXT,
  revoked_at TEXT,
  access_count BIGINT NOT NULL DEFAULT 0,
  last_access_at TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE voyage_tracking_tokens (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  voyage_id TEXT NOT NULL REFERENCES voyages (id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  sent_to TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  revoked_at TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX voyage_tracking_tokens_voyage ON voyage_tracking_tokens (voyage_id, created_at);
