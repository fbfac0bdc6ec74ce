// The SQL of the sign-in routes on the session subsystem's own tables: the device report on a
// session and the second-factor challenges. Sessions and refresh tokens themselves are in
// `auth/sessions.h`.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "auth/sessions.h"
#include "core/db/database.h"

namespace halovarde::auth {

// Stores the client's report (`device_info`, a JSON text) on the user's session and marks it
// used now; the device's non-empty headers replace those recorded, the address always does.
// Nothing changes when the session is not the user's.
void RecordDeviceReport(db::Connection& conn, const std::string& session_id, const std::string& user_id,
                        const std::string& device_info, const DeviceContext& device);

// A pending second factor: the password was right, the authenticator code is still owed.
struct LoginChallenge {
  std::string token_hash, user_id, expires_at;
  bool used = false;
  std::int64_t attempts = 0;
};

void InsertLoginChallenge(db::Connection& conn, const LoginChallenge& challenge, const std::string& created_at);
std::optional<LoginChallenge> FindLoginChallenge(db::Connection& conn, const std::string& token_hash);
// Counts one wrong code against the challenge.
void CountChallengeAttempt(db::Connection& conn, const std::string& token_hash);
// Marks the challenge used; false when another request used it first. Call in a write
// transaction.
bool UseLoginChallenge(db::Connection& conn, const std::string& token_hash);

}  // namespace halovarde::auth
