-- Files kept by the service (photos, PDFs, attachments), owned by one organisation. The disk
-- file is named by the generated key alone; the client's name is metadata.
CREATE TABLE stored_files (
  storage_key TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  local_path TEXT NOT NULL,
  original_name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size_bytes BIGINT NOT NULL,
  sha256 TEXT NOT NULL,
  purpose TEXT NOT NULL,
  created_by TEXT,
  created_at TEXT NOT NULL,
  deleted_at TEXT
);
CREATE UNIQUE INDEX stored_files_local_path ON stored_files (organization_id, local_path);
