-- The organisation's consent to remote support of its PCs.
CREATE TABLE organization_remote_support (
  organization_id TEXT PRIMARY KEY REFERENCES organizations (id),
  allowed BOOLEAN NOT NULL,
  decided_at TEXT NOT NULL,
  decided_by TEXT
);

-- Each desktop PC as its heartbeats describe it; one row per installation.
CREATE TABLE desktop_devices (
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  device_key TEXT NOT NULL,
  hostname TEXT,
  app_version TEXT,
  attached_boat_id TEXT,
  rustdesk_id TEXT,
  remote_support_active BOOLEAN NOT NULL DEFAULT FALSE,
  remote_support_local BOOLEAN NOT NULL DEFAULT FALSE,
  managed_by TEXT,
  last_user_id TEXT,
  first_seen_at TEXT NOT NULL,
  last_seen_at TEXT NOT NULL,
  PRIMARY KEY (organization_id, device_key)
);
CREATE INDEX desktop_devices_seen ON desktop_devices (organization_id, last_seen_at);
