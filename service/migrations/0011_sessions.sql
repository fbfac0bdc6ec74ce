-- Sign-in sessions. A session is one refresh-token family: each refresh rotates the token, and
-- presenting an already rotated token revokes the whole session.
CREATE TABLE auth_sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  organization_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  last_used_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  revoked_at TEXT,
  revoked_reason TEXT,
  platform TEXT,
  app_version TEXT,
  device_id TEXT,
  user_agent TEXT,
  ip_address TEXT,
  device_info TEXT
);
CREATE INDEX auth_sessions_user ON auth_sessions (user_id);

-- Refresh tokens, stored as SHA-256 of the token.
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES auth_sessions (id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  rotated_at TEXT
);
CREATE INDEX refresh_tokens_session ON refresh_tokens (session_id);

-- A password accepted, the second factor still to give (the `tempToken`, hashed).
CREATE TABLE login_challenges (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  attempts BIGINT NOT NULL DEFAULT 0,
  used_at TEXT
);

-- Failed sign-in counters per address and per account, shared by every service instance.
CREATE TABLE auth_throttle (
  bucket TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  window_started_at TEXT NOT NULL,
  blocked_until TEXT
);

-- Single-use links sent by e-mail: `purpose` is invitation or password_reset; the token is
-- stored as its SHA-256.
CREATE TABLE user_tokens (
  token_hash TEXT PRIMARY KEY,
  purpose TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  organization_id TEXT NOT NULL,
  created_by TEXT,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
CREATE INDEX user_tokens_user ON user_tokens (user_id, purpose);
