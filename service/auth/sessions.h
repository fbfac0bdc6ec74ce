// Sign-in sessions and their refresh tokens. A session is one family of refresh tokens: each
// refresh rotates the token (the old one is kept, marked rotated). A rotated token presented
// again within the rotation grace, while its successor is still unused, answers that same
// successor (the answer of the rotation was lost on the way); presented later, or once the
// successor was used, it means it was copied, so the whole session is revoked. Tokens are stored
// as SHA-256; the successor is kept on the rotated token sealed with the encryption key, and
// erased at the next rotation once the grace has passed.
#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/db/database.h"

namespace halovarde::http {
class Request;
}

namespace halovarde::auth {

struct SessionPolicy {
  std::chrono::seconds refresh_ttl = std::chrono::hours(24 * 30);  // idle limit
  std::chrono::seconds session_max = std::chrono::hours(24 * 90);  // absolute limit
  std::chrono::seconds rotation_grace = std::chrono::seconds(30);
};

// What the client tells about itself (standard headers), recorded on the session.
struct DeviceContext {
  std::string platform, app_version, device_id, user_agent, ip_address;
  // `client_address` as the caller established it (see ClientAddress).
  static DeviceContext FromRequest(const http::Request& req, const std::string& client_address);
};

struct IssuedRefresh {
  std::string session_id;
  std::string refresh_token;
  SystemTime expires_at;
};

// Opens a session for the user; call in a write transaction.
IssuedRefresh StartSession(db::Connection& conn, const std::string& user_id, const std::string& org_id,
                           const DeviceContext& device, const SessionPolicy& policy);

// The session a refresh token belongs to, as found (no change made).
struct RefreshLookup {
  enum class State { kUnknown, kActive, kExpired, kRevoked, kRotated } state = State::kUnknown;
  std::string token_hash, session_id, user_id, organization_id;
  std::string session_expires_at;
  std::string rotated_at, successor_sealed;  // of a rotated token
};
RefreshLookup LookUpRefreshToken(db::Connection& conn, const std::string& refresh_token);

// Replaces an active token with a new one, keeping the new one sealed with `encryption_key` on
// the old; nothing when another request rotated it first. Call in a write transaction.
std::optional<IssuedRefresh> RotateRefreshToken(db::Connection& conn, const RefreshLookup& found,
                                                const DeviceContext& device, const SessionPolicy& policy,
                                                const std::string& encryption_key);
// For a token rotated less than the grace ago whose successor is still the session's active
// token: that successor. Nothing otherwise (a reuse: the caller revokes the session).
std::optional<IssuedRefresh> RepeatRotation(db::Connection& conn, const RefreshLookup& found,
                                            const SessionPolicy& policy, const std::string& encryption_key);

void RevokeSession(db::Connection& conn, const std::string& session_id, const std::string& reason);
// Ends every open session of the user (password changed, account disabled…).
void RevokeUserSessions(db::Connection& conn, const std::string& user_id, const std::string& reason);

// Deletes what no longer serves: sessions ended (expired or revoked) more than 30 days ago with
// their tokens, rotated tokens long expired, stale challenges, attempt counters and mailed links.
// Returns how many rows went.
std::int64_t PurgeExpiredCredentials(db::Connection& conn);

}  // namespace halovarde::auth
