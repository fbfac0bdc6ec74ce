/*
 * Reads and writes the second-factor challenges and the device details kept on a session. A
 * challenge is inserted after the password, found by its token's hash, then either charged with a
 * wrong code or marked used. The functions open no transaction and apply no limits; callers judge
 * expiry and attempts.
 */
#include "auth/store.h"

#include "core/clock.h"
#include "core/db/statements.h"

namespace halovarde::auth {

// Empty headers keep the recorded values through NULLIF and COALESCE.
void RecordDeviceReport(db::Connection& conn, const std::string& session_id, const std::string& user_id,
                        const std::string& device_info, const DeviceContext& device) {
  conn.Query(
      "UPDATE auth_sessions SET device_info = ?, last_used_at = ?, "
      "platform = COALESCE(NULLIF(?, ''), platform), app_version = COALESCE(NULLIF(?, ''), app_version), "
      "device_id = COALESCE(NULLIF(?, ''), device_id), user_agent = COALESCE(NULLIF(?, ''), user_agent), "
      "ip_address = ? WHERE id = ? AND user_id = ?",
      {device_info, NowIso(), device.platform, device.app_version, device.device_id, device.user_agent,
       device.ip_address, session_id, user_id});
}

void InsertLoginChallenge(db::Connection& conn, const LoginChallenge& challenge, const std::string& created_at) {
  db::Insert("login_challenges")
      .Set("token_hash", challenge.token_hash)
      .Set("user_id", challenge.user_id)
      .Set("created_at", created_at)
      .Set("expires_at", challenge.expires_at)
      .Run(conn);
}

// Used and expired challenges are returned too, so an empty result means only that the hash is
// unknown.
std::optional<LoginChallenge> FindLoginChallenge(db::Connection& conn, const std::string& token_hash) {
  auto rows = conn.Query("SELECT user_id, expires_at, used_at, attempts FROM login_challenges WHERE token_hash = ?",
                         {token_hash})
                  .rows;
  if (rows.empty()) return std::nullopt;
  const auto& r = rows[0];
  return LoginChallenge{token_hash, r["user_id"].AsString(), r["expires_at"].AsString(), !r["used_at"].IsNull(),
                        r["attempts"].AsInt()};
}

// Incremented in SQL rather than from the value read earlier, so simultaneous wrong codes each
// count.
void CountChallengeAttempt(db::Connection& conn, const std::string& token_hash) {
  conn.Query("UPDATE login_challenges SET attempts = attempts + 1 WHERE token_hash = ?", {token_hash});
}

// The used_at condition lets one request win; the others change no row and get false.
bool UseLoginChallenge(db::Connection& conn, const std::string& token_hash) {
  return db::Update("login_challenges")
             .Set("used_at", NowIso())
             .Where("token_hash = ?", {token_hash})
             .Where("used_at IS NULL")
             .Run(conn)
             .affected == 1;
}

}  // namespace halovarde::auth
