-- Outgoing e-mail. A message is recorded here first; the job runner sends it and retries it.
CREATE TABLE mail_outbox (
  id TEXT PRIMARY KEY,
  organization_id TEXT,
  kind TEXT NOT NULL,
  to_address TEXT NOT NULL,
  to_name TEXT,
  subject TEXT NOT NULL,
  body_text TEXT NOT NULL,
  body_html TEXT,
  reply_to TEXT,
  attachment_keys TEXT,
  state TEXT NOT NULL,               -- queued, sent, failed
  attempts BIGINT NOT NULL DEFAULT 0,
  last_error TEXT,
  message_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  sent_at TEXT
);
CREATE INDEX mail_outbox_state ON mail_outbox (state, created_at);
