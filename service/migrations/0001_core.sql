-- Organisations: the tenants. Every business table carries organization_id.
CREATE TABLE organizations (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  default_locale TEXT NOT NULL DEFAULT 'fr',
  suspended BOOLEAN NOT NULL DEFAULT FALSE,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

-- At-most-once writes by Idempotency-Key, per organisation.
CREATE TABLE idempotency_keys (
  organization_id TEXT NOT NULL,
  idem_key TEXT NOT NULL,
  user_id TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  state TEXT NOT NULL,
  status BIGINT,
  content_type TEXT,
  body TEXT,
  locked_until TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (organization_id, idem_key)
);
CREATE INDEX idempotency_keys_created ON idempotency_keys (created_at);
