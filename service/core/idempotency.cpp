/*
 * Keeps one row per organisation and key in idempotency_keys and moves it from 'running' to
 * 'done'. Both ways of claiming try the same insert first and, when it adds nothing, let Inspect
 * read the existing row and decide between replay, mismatch, busy and takeover. A claim ends in
 * Complete, which stores the answer, or in Forget or Release, which delete the row so that the key
 * can be claimed afresh. Leases are wall-clock times stored as text, because other processes read
 * them.
 */
#include "core/idempotency.h"

#include <thread>

#include "core/clock.h"

namespace halovarde {
namespace {
std::string IsoIn(std::chrono::milliseconds d) {
  return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) + d);
}
}  // namespace

namespace {
// A taken key gives zero affected rows instead of an error; on PostgreSQL an error would abort the
// caller's whole transaction. The eight placeholders are bound in the same order by
// ClaimInTransaction and Begin, so a change here must be made in both.
constexpr const char* kClaimSql =
    "INSERT INTO idempotency_keys (organization_id, idem_key, user_id, fingerprint, state, locked_until, "
    "created_at, instance_id, boot_id) VALUES (?, ?, ?, ?, 'running', ?, ?, ?, ?) "
    "ON CONFLICT (organization_id, idem_key) DO NOTHING";
}  // namespace

IdempotencyStore::Claim IdempotencyStore::ClaimInTransaction(db::Connection& conn, const std::string& org,
                                                             const std::string& user, const std::string& key,
                                                             const std::string& fingerprint) const {
  // On PostgreSQL the insert waits for a concurrent transaction holding the same key to end.
  auto claimed = conn.Query(kClaimSql, {org, key, user, fingerprint, IsoIn(lease_), NowIso(), instance_id_, boot_id_});
  if (claimed.affected == 1) return {Outcome::kProceed, {}};
  // The key has a row already; Inspect may still return kProceed by taking over a claim that has
  // lapsed, and that takeover then belongs to the caller's transaction.
  return Inspect(conn, org, key, fingerprint);
}

void IdempotencyStore::Forget(db::Connection& conn, const std::string& org, const std::string& key) const {
  // The state condition keeps a recorded answer from being deleted.
  conn.Query("DELETE FROM idempotency_keys WHERE organization_id = ? AND idem_key = ? AND state = 'running'",
             {org, key});
}

IdempotencyStore::Claim IdempotencyStore::Begin(db::Database& db, const std::string& org,
                                                const std::string& user, const std::string& key,
                                                const std::string& fingerprint) const {
  // The wait is measured on the steady clock, so a change of the system time neither shortens nor
  // stretches it.
  auto deadline = std::chrono::steady_clock::now() + wait_;
  auto conn = db.Acquire();
  for (;;) {
    auto claimed = conn->Query(kClaimSql, {org, key, user, fingerprint, IsoIn(lease_), NowIso(), instance_id_, boot_id_});
    Claim claim = claimed.affected == 1 ? Claim{Outcome::kProceed, {}} : Inspect(*conn, org, key, fingerprint);
    // The deadline is checked after an attempt, so even a wait of zero tries once. With the
    // default 10 s and a 25 ms poll there are at most about 400 tries before kBusy is returned.
    if (claim.outcome != Outcome::kBusy || std::chrono::steady_clock::now() >= deadline) return claim;
    std::this_thread::sleep_for(poll());
  }
}

IdempotencyStore::Claim IdempotencyStore::Inspect(db::Connection& conn, const std::string& org,
                                                  const std::string& key, const std::string& fingerprint) const {
  auto found = conn.Query(
      "SELECT fingerprint, state, status, content_type, body, locked_until, instance_id, boot_id "
      "FROM idempotency_keys WHERE organization_id = ? AND idem_key = ?",
      {org, key});
  // The row was deleted between the insert and this read. Answering kBusy lets the next try insert
  // it afresh.
  if (found.empty()) return {Outcome::kBusy, {}};
  const auto& row = found.rows[0];
  // Checked before the state, so a different request under the same key neither receives the
  // stored answer nor takes over the claim.
  if (row["fingerprint"].AsString() != fingerprint) return {Outcome::kMismatch, {}};
  if (row["state"].AsString() == "done")
    return {Outcome::kReplay,
            {static_cast<int>(row["status"].AsInt()), row["content_type"].AsString(), row["body"].AsString()}};
  std::string locked_until = row["locked_until"].AsString();
  // The lease is compared as text, which relies on timestamps that sort in time order. A claim of
  // an ended boot is taken without waiting for its lease.
  if (locked_until < NowIso() || LeftByEndedBoot(row)) {
    // Conditional on the lease read, so one taker wins.
    auto taken = conn.Query(
        "UPDATE idempotency_keys SET locked_until = ?, instance_id = ?, boot_id = ? "
        "WHERE organization_id = ? AND idem_key = ? AND state = 'running' AND locked_until = ?",
        {IsoIn(lease_), instance_id_, boot_id_, org, key, locked_until});
    // Zero rows means the claim changed after the read: it was taken over, completed or deleted.
    // The attempt stays busy, and a later try reads the new state.
    if (taken.affected == 1) return {Outcome::kProceed, {}};
  }
  return {Outcome::kBusy, {}};
}

// The same instance with another boot id means that the process which took the claim has ended; a
// claim of another instance does not qualify.
bool IdempotencyStore::LeftByEndedBoot(const db::Row& claim) const {
  return claim["instance_id"].AsString() == instance_id_ && claim["boot_id"].AsString() != boot_id_;
}

std::int64_t IdempotencyStore::ReleaseAbandoned(db::Connection& conn) const {
  // Deletes where Inspect would take over, so these keys are free even if no client repeats the
  // request. The boot condition spares claims taken since this start.
  return conn
      .Query("DELETE FROM idempotency_keys WHERE state = 'running' AND instance_id = ? AND boot_id <> ?",
             {instance_id_, boot_id_})
      .affected;
}

void IdempotencyStore::Complete(db::Connection& conn, const std::string& org, const std::string& key,
                                const StoredResponse& r) const {
  // The lease can be cleared because Inspect returns on 'done' before it reads locked_until.
  conn.Query(
      "UPDATE idempotency_keys SET state = 'done', status = ?, content_type = ?, body = ?, "
      "locked_until = NULL WHERE organization_id = ? AND idem_key = ?",
      {r.status, r.content_type, r.body, org, key});
}

void IdempotencyStore::Release(db::Database& db, const std::string& org, const std::string& key) const {
  auto conn = db.Acquire();
  conn->Query("DELETE FROM idempotency_keys WHERE organization_id = ? AND idem_key = ? AND state = 'running'",
              {org, key});
}

std::int64_t IdempotencyStore::Purge(db::Connection& conn, std::chrono::hours age) {
  // Age counts from created_at, the time of the first claim, which a takeover leaves unchanged.
  // Running rows are not purged, however old.
  auto cutoff = FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) - age);
  return conn.Query("DELETE FROM idempotency_keys WHERE state = 'done' AND created_at < ?", {cutoff}).affected;
}

}  // namespace halovarde
