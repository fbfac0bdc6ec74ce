/*
 * Keeps sign-in sessions and their refresh tokens in two tables, auth_sessions and refresh_tokens.
 * Opening a session writes its row and a first token; a refresh then looks a token up by its hash
 * and either rotates it or, if it was already rotated, tries to give its sealed successor again.
 * Apart from the purge, the functions open no transaction of their own, so a lookup and the
 * rotation that relies on it hold together only inside the caller's write transaction. Times are
 * stored as ISO text and compared as text.
 */
#include "auth/sessions.h"

#include <algorithm>

#include "core/crypto/sealed.h"
#include "core/http/request.h"
#include "core/ids.h"

namespace halovarde::auth {
namespace {

// Cut to whole milliseconds, the unit the lifetimes below are cast to before they are added.
SystemTime Now() { return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()); }

// Bounds, in bytes, what a client can make the session row store; shorter text passes unchanged.
std::string Clip(std::string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

// The token ends at the earlier of its idle limit and the session's end. With the default 30 and
// 90 days, one issued on day 75 expires on day 90, not day 105. Rotation passes its own `token`,
// because that value is already sealed on the old row.
IssuedRefresh IssueToken(db::Connection& conn, const std::string& session_id, SystemTime session_end,
                         const SessionPolicy& policy, std::string token = RandomToken(32)) {
  auto now = Now();
  IssuedRefresh out{session_id, std::move(token),
                    std::min(session_end, now + std::chrono::duration_cast<std::chrono::milliseconds>(policy.refresh_ttl))};
  // The row holds the hash alone; the token itself leaves only in the returned value.
  conn.Query("INSERT INTO refresh_tokens (token_hash, session_id, created_at, expires_at) VALUES (?, ?, ?, ?)",
             {Sha256Hex(out.refresh_token), session_id, FormatIso(now), FormatIso(out.expires_at)});
  return out;
}

}  // namespace

DeviceContext DeviceContext::FromRequest(const http::Request& req, const std::string& client_address) {
  return {Clip(req.Header("x-platform"), 40), Clip(req.Header("x-app-version"), 40),
          Clip(req.Header("x-device-id"), 100), Clip(req.Header("User-Agent"), 500), Clip(client_address, 100)};
}

// The end computed here is absolute: rotation moves last_used_at but leaves the session's
// expires_at as it is, so refreshing cannot prolong a session beyond session_max.
IssuedRefresh StartSession(db::Connection& conn, const std::string& user_id, const std::string& org_id,
                           const DeviceContext& device, const SessionPolicy& policy) {
  auto now = Now();
  auto end = now + std::chrono::duration_cast<std::chrono::milliseconds>(policy.session_max);
  std::string id = NewUuid(), now_iso = FormatIso(now);
  conn.Query("INSERT INTO auth_sessions (id, user_id, organization_id, created_at, last_used_at, expires_at, platform, "
             "app_version, device_id, user_agent, ip_address) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, user_id, org_id, now_iso, now_iso, FormatIso(end), device.platform, device.app_version,
              device.device_id, device.user_agent, device.ip_address});
  return IssueToken(conn, id, end, policy);
}

RefreshLookup LookUpRefreshToken(db::Connection& conn, const std::string& refresh_token) {
  RefreshLookup out;
  // Refused before any hashing or query; the state stays kUnknown, as for a token that is not in
  // the table.
  if (refresh_token.empty() || refresh_token.size() > 200) return out;
  out.token_hash = Sha256Hex(refresh_token);
  auto rows = conn.Query("SELECT t.session_id, t.expires_at, t.rotated_at, t.successor_sealed, s.user_id, "
                         "s.organization_id, s.revoked_at, s.expires_at AS session_expires_at "
                         "FROM refresh_tokens t JOIN auth_sessions s ON s.id = t.session_id WHERE t.token_hash = ?",
                         {out.token_hash})
                  .rows;
  if (rows.empty()) return out;
  const auto& r = rows[0];
  out.session_id = r["session_id"].AsString();
  out.user_id = r["user_id"].AsString();
  out.organization_id = r["organization_id"].AsString();
  out.session_expires_at = r["session_expires_at"].AsString();
  out.rotated_at = r["rotated_at"].AsString();
  out.successor_sealed = r["successor_sealed"].AsString();
  std::string now = NowIso();
  using State = RefreshLookup::State;
  // The order matters. Revoked comes first, so a closed session is never answered again, and
  // rotated comes before expired, so an old rotated token still counts as a reuse after its own
  // expiry. A limit equal to the present moment already counts as expired.
  if (!r["revoked_at"].IsNull()) out.state = State::kRevoked;
  else if (!r["rotated_at"].IsNull()) out.state = State::kRotated;
  else if (r["expires_at"].AsString() <= now || out.session_expires_at <= now) out.state = State::kExpired;
  else out.state = State::kActive;
  return out;
}

// Marks the old row first and inserts the successor last. The clean-up between them spares the row
// just marked: with a 30 second grace, a rotation at 12:00:40 erases the sealed successors of
// tokens rotated before 12:00:10.
std::optional<IssuedRefresh> RotateRefreshToken(db::Connection& conn, const RefreshLookup& found,
                                                const DeviceContext& device, const SessionPolicy& policy,
                                                const std::string& encryption_key) {
  auto now_time = Now();
  std::string now = FormatIso(now_time), successor = RandomToken(32);
  // The condition on rotated_at makes the rotation single-winner across concurrent requests.
  auto updated = conn.Query(
      "UPDATE refresh_tokens SET rotated_at = ?, successor_sealed = ? WHERE token_hash = ? AND rotated_at IS NULL",
      {now, crypto::Seal(encryption_key, successor), found.token_hash});
  // No row changed means the token was already rotated; nothing has been written and the fresh
  // successor is dropped.
  if (updated.affected != 1) return std::nullopt;
  // Successors past their grace serve no more.
  conn.Query("UPDATE refresh_tokens SET successor_sealed = NULL WHERE session_id = ? AND rotated_at < ? "
             "AND successor_sealed IS NOT NULL",
             {found.session_id, FormatIso(now_time - policy.rotation_grace)});
  // An empty platform or version header keeps the recorded value, while the address is replaced
  // each time.
  conn.Query("UPDATE auth_sessions SET last_used_at = ?, platform = COALESCE(NULLIF(?, ''), platform), "
             "app_version = COALESCE(NULLIF(?, ''), app_version), ip_address = ? WHERE id = ?",
             {now, device.platform, device.app_version, device.ip_address, found.session_id});
  // An unreadable session end becomes the epoch, so IssueToken's minimum yields a token that has
  // already expired rather than an unlimited one.
  auto session_end = ParseIso(found.session_expires_at).value_or(SystemTime{});
  return IssueToken(conn, found.session_id, session_end, policy, std::move(successor));
}

std::optional<IssuedRefresh> RepeatRotation(db::Connection& conn, const RefreshLookup& found,
                                            const SessionPolicy& policy, const std::string& encryption_key) {
  if (found.state != RefreshLookup::State::kRotated || found.successor_sealed.empty()) return std::nullopt;
  auto rotated = ParseIso(found.rotated_at);
  // The grace excludes its last instant: a token rotated at 12:00:00 is answered until just before
  // 12:00:30.
  if (!rotated || *rotated + policy.rotation_grace <= Now()) return std::nullopt;
  auto successor = crypto::Unseal(encryption_key, found.successor_sealed);
  if (!successor) return std::nullopt;
  auto next = LookUpRefreshToken(conn, *successor);
  // A successor that has itself been rotated comes back as kRotated, which is how its use is
  // noticed; the old token then gets nothing.
  if (next.state != RefreshLookup::State::kActive || next.session_id != found.session_id) return std::nullopt;
  // The lookup result does not carry the token's own expiry, so it is read here.
  auto rows = conn.Query("SELECT expires_at FROM refresh_tokens WHERE token_hash = ?", {next.token_hash}).rows;
  return IssuedRefresh{found.session_id, std::move(*successor), ParseIso(rows.at(0)["expires_at"].AsString()).value_or(SystemTime{})};
}

// The condition on revoked_at keeps the first reason and time when a session is revoked twice.
void RevokeSession(db::Connection& conn, const std::string& session_id, const std::string& reason) {
  conn.Query("UPDATE auth_sessions SET revoked_at = ?, revoked_reason = ? WHERE id = ? AND revoked_at IS NULL",
             {NowIso(), reason, session_id});
}

// Sessions already closed keep their earlier reason, as in RevokeSession.
void RevokeUserSessions(db::Connection& conn, const std::string& user_id, const std::string& reason) {
  conn.Query("UPDATE auth_sessions SET revoked_at = ?, revoked_reason = ? WHERE user_id = ? AND revoked_at IS NULL",
             {NowIso(), reason, user_id});
}

// All deletions share one transaction, so a failure midway removes nothing.
std::int64_t PurgeExpiredCredentials(db::Connection& conn) {
  auto now = Now();
  std::string now_iso = FormatIso(now), day_ago = FormatIso(now - std::chrono::hours(24)),
              month_ago = FormatIso(now - std::chrono::hours(24 * 30));
  std::int64_t n = 0;
  db::Transaction tx(conn, true);
  // Tokens go before their sessions, because this subquery finds them through the session rows. An
  // open session has a NULL revoked_at, which matches no comparison, so only its expiry can select
  // it.
  n += conn.Query("DELETE FROM refresh_tokens WHERE session_id IN (SELECT id FROM auth_sessions "
                  "WHERE expires_at < ? OR revoked_at < ?)",
                  {month_ago, month_ago})
           .affected;
  n += conn.Query("DELETE FROM auth_sessions WHERE expires_at < ? OR revoked_at < ?", {month_ago, month_ago}).affected;
  // Limited to rotated tokens; an unrotated one stays until its session is purged.
  n += conn.Query("DELETE FROM refresh_tokens WHERE rotated_at IS NOT NULL AND expires_at < ?", {month_ago}).affected;
  n += conn.Query("DELETE FROM login_challenges WHERE expires_at < ?", {day_ago}).affected;
  // A counter whose block is still running is kept, however old its window, or the purge would
  // lift the block early.
  n += conn.Query("DELETE FROM auth_throttle WHERE window_started_at < ? AND (blocked_until IS NULL OR blocked_until < ?)",
                  {day_ago, now_iso})
           .affected;
  n += conn.Query("DELETE FROM user_tokens WHERE expires_at < ? OR used_at < ?", {month_ago, month_ago}).affected;
  tx.Commit();
  return n;
}

}  // namespace halovarde::auth
