-- Files a feature serves only through its own routes (and permission), never through the
-- generic /api/storage reads: health documents, for example.
ALTER TABLE stored_files ADD COLUMN generic_read BOOLEAN NOT NULL DEFAULT TRUE;
