/*
 * Keeps single-use link tokens in the user_tokens table, where a null used_at means a row can
 * still serve and a time means it was used or withdrawn. Issuing closes the user's open rows of
 * the purpose, then inserts a new one. A lookup turns the token from the link into a state and the
 * hash that ConsumeUserToken needs to close the row.
 */
#include "org/user_tokens.h"

#include "core/clock.h"
#include "core/db/statements.h"
#include "core/ids.h"

namespace halovarde::org {
namespace {

void WithdrawAt(db::Connection& conn, const std::string& purpose, const std::string& user_id, const std::string& at) {
  db::Update("user_tokens")
      .Set("used_at", at)
      .Where("user_id = ?", {user_id})
      .Where("purpose = ?", {purpose})
      .Where("used_at IS NULL")
      .Run(conn);
}

}  // namespace

IssuedLink IssueUserToken(db::Connection& conn, const std::string& purpose, const std::string& user_id,
                          const std::string& org_id, const std::string& created_by, std::chrono::seconds ttl) {
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  std::string now_iso = FormatIso(now);
  // Must come before the insert: run after it, the update would close the new row as well.
  WithdrawAt(conn, purpose, user_id, now_iso);
  IssuedLink out{RandomToken(32), FormatIso(now + std::chrono::duration_cast<std::chrono::milliseconds>(ttl))};
  conn.Query("INSERT INTO user_tokens (token_hash, purpose, user_id, organization_id, created_by, created_at, expires_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {Sha256Hex(out.token), purpose, user_id, org_id, created_by.empty() ? db::Value() : db::Value(created_by),
              now_iso, out.expires_at});
  return out;
}

LinkLookup LookUpUserToken(db::Connection& conn, const std::string& purpose, const std::string& token) {
  LinkLookup out;
  if (token.empty() || token.size() > 200) return out;
  out.token_hash = Sha256Hex(token);
  auto rows = conn.Query("SELECT user_id, organization_id, expires_at, used_at FROM user_tokens "
                         "WHERE token_hash = ? AND purpose = ?",
                         {out.token_hash, purpose})
                  .rows;
  // A used or withdrawn token is answered like an unknown one, as kInvalid; kExpired is kept for
  // unused ones.
  if (rows.empty() || !rows[0]["used_at"].IsNull()) return out;
  out.user_id = rows[0]["user_id"].AsString();
  out.organization_id = rows[0]["organization_id"].AsString();
  out.expires_at = rows[0]["expires_at"].AsString();
  // Compares ISO texts, so both sides need the same format; a token whose expiry equals the
  // current time has expired.
  out.state = out.expires_at <= NowIso() ? LinkLookup::State::kExpired : LinkLookup::State::kValid;
  return out;
}

void WithdrawUserTokens(db::Connection& conn, const std::string& purpose, const std::string& user_id) {
  WithdrawAt(conn, purpose, user_id, NowIso());
}

bool ConsumeUserToken(db::Connection& conn, const LinkLookup& found) {
  // The test and the mark are one statement, so when two requests hold the same lookup, one
  // changes the row and the other gets false.
  return conn.Query("UPDATE user_tokens SET used_at = ? WHERE token_hash = ? AND used_at IS NULL",
                    {NowIso(), found.token_hash})
             .affected == 1;
}

}  // namespace halovarde::org
