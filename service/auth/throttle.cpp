/*
 * Counts attempts in one auth_throttle row per bucket and turns too many of them into a timed
 * block. CountAttempt inserts or updates the row, reads it back, sets blocked_until once the count
 * passes the policy's limit, and lets BlockedSeconds work out the wait. ForgiveAttempt and
 * ResetBucket undo that counting. All state is in the table, so the caller's transaction decides
 * when others see it.
 */
#include "auth/throttle.h"

#include "core/clock.h"

namespace halovarde::auth {
namespace {
SystemTime Now() { return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()); }
}  // namespace

// No row, no block and an unreadable time all count as free. The cast drops the fraction, so one
// second is added: 89.4 seconds left is reported as 90.
std::int64_t BlockedSeconds(db::Connection& conn, const std::string& bucket) {
  auto rows = conn.Query("SELECT blocked_until FROM auth_throttle WHERE bucket = ?", {bucket}).rows;
  if (rows.empty() || rows[0][0].IsNull()) return 0;
  auto until = ParseIso(rows[0][0].AsString());
  if (!until) return 0;
  auto left = std::chrono::duration_cast<std::chrono::seconds>(*until - Now()).count();
  return left > 0 ? left + 1 : 0;
}

std::int64_t CountAttempt(db::Connection& conn, const std::string& bucket, const ThrottlePolicy& policy) {
  // One reading of the clock serves the whole call, so the window, the stamps and the block agree.
  auto now = Now();
  std::string now_iso = FormatIso(now);
  std::string window_start = FormatIso(now - policy.window);
  // One statement, so concurrent attempts on PostgreSQL count each other (the row is locked until
  // the transaction ends). A window or a block that is over starts the count again.
  conn.Query(
      "INSERT INTO auth_throttle (bucket, failures, window_started_at, blocked_until) VALUES (?, 1, ?, NULL) "
      "ON CONFLICT (bucket) DO UPDATE SET "
      "failures = CASE WHEN auth_throttle.window_started_at < ? OR auth_throttle.blocked_until < ? THEN 1 "
      "ELSE auth_throttle.failures + 1 END, "
      "window_started_at = CASE WHEN auth_throttle.window_started_at < ? OR auth_throttle.blocked_until < ? "
      "THEN excluded.window_started_at ELSE auth_throttle.window_started_at END, "
      "blocked_until = CASE WHEN auth_throttle.blocked_until < ? THEN NULL ELSE auth_throttle.blocked_until END",
      {bucket, now_iso, window_start, now_iso, window_start, now_iso, now_iso});
  auto row = conn.Query("SELECT failures, blocked_until FROM auth_throttle WHERE bucket = ?", {bucket}).rows.at(0);
  if (row["blocked_until"].IsNull()) {
    // With a limit of 5, attempts 1 to 5 return 0 and the sixth sets the block. Later attempts
    // find blocked_until set and skip this branch, so they do not lengthen it.
    if (row["failures"].AsInt() <= policy.max_failures) return 0;
    conn.Query("UPDATE auth_throttle SET blocked_until = ? WHERE bucket = ?", {FormatIso(now + policy.block), bucket});
  }
  return BlockedSeconds(conn, bucket);
}

// A bucket with blocked_until set is left alone, so a late success does not lift a block, and the
// count never drops below zero.
void ForgiveAttempt(db::Connection& conn, const std::string& bucket) {
  conn.Query("UPDATE auth_throttle SET failures = failures - 1 WHERE bucket = ? AND failures > 0 AND blocked_until IS NULL",
             {bucket});
}

// Removes any block along with the count.
void ResetBucket(db::Connection& conn, const std::string& bucket) {
  conn.Query("DELETE FROM auth_throttle WHERE bucket = ?", {bucket});
}

}  // namespace halovarde::auth
