// Single-use links sent by e-mail: account invitations and password resets. The token is random
// (256 bits), handed out once in the link and stored as its SHA-256; it expires, and using it
// (or issuing a newer one of the same purpose) makes it worthless.
#pragma once
#include <chrono>
#include <string>

#include "core/db/database.h"

namespace halovarde::org {

inline constexpr const char* kInvitation = "invitation";
inline constexpr const char* kPasswordReset = "password_reset";

struct IssuedLink {
  std::string token;
  std::string expires_at;
};

// Issues a token and withdraws the user's earlier unused ones of the same purpose. Call in a
// write transaction.
IssuedLink IssueUserToken(db::Connection& conn, const std::string& purpose, const std::string& user_id,
                          const std::string& org_id, const std::string& created_by, std::chrono::seconds ttl);

struct LinkLookup {
  enum class State { kInvalid, kExpired, kValid } state = State::kInvalid;
  std::string token_hash, user_id, organization_id, expires_at;
};
LinkLookup LookUpUserToken(db::Connection& conn, const std::string& purpose, const std::string& token);

// Withdraws the user's unused tokens of the purpose. Call in a write transaction.
void WithdrawUserTokens(db::Connection& conn, const std::string& purpose, const std::string& user_id);

// Marks the token used; false when another request used it first. Call in a write transaction.
bool ConsumeUserToken(db::Connection& conn, const LinkLookup& found);

}  // namespace halovarde::org
