#include "core/idempotency.h"

#include <thread>

#include "core/clock.h"

namespace halovarde {
namespace {
std::string IsoIn(std::chrono::milliseconds d) {
  return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) + d);
}
}  // namespace

IdempotencyStore::Claim IdempotencyStore::Begin(db::Database& db, const std::string& org,
                                                const std::string& user, const std::string& key,
                                                const std::string& fingerprint) const {
  auto deadline = std::chrono::steady_clock::now() + wait_;
  auto conn = db.Acquire();
  for (;;) {
    try {
      conn->Query(
          "INSERT INTO idempotency_keys (organization_id, idem_key, user_id, fingerprint, state, "
          "locked_until, created_at, instance_id, boot_id) VALUES (?, ?, ?, ?, 'running', ?, ?, ?, ?)",
          {org, key, user, fingerprint, IsoIn(lease_), NowIso(), instance_id_, boot_id_});
      return {Outcome::kProceed, {}};
    } catch (const db::DbError& e) {
      if (!e.unique_violation()) throw;
    }
    auto found = conn->Query(
        "SELECT fingerprint, state, status, content_type, body, locked_until, instance_id, boot_id "
        "FROM idempotency_keys WHERE organization_id = ? AND idem_key = ?",
        {org, key});
    if (!found.empty()) {
      const auto& row = found.rows[0];
      if (row["fingerprint"].AsString() != fingerprint) return {Outcome::kMismatch, {}};
      if (row["state"].AsString() == "done")
        return {Outcome::kReplay,
                {static_cast<int>(row["status"].AsInt()), row["content_type"].AsString(), row["body"].AsString()}};
      std::string locked_until = row["locked_until"].AsString();
      if (locked_until < NowIso() || LeftByEndedBoot(row)) {
        // Conditional on the lease read, so one taker wins.
        auto taken = conn->Query(
            "UPDATE idempotency_keys SET locked_until = ?, instance_id = ?, boot_id = ? "
            "WHERE organization_id = ? AND idem_key = ? AND state = 'running' AND locked_until = ?",
            {IsoIn(lease_), instance_id_, boot_id_, org, key, locked_until});
        if (taken.affected == 1) return {Outcome::kProceed, {}};
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return {Outcome::kBusy, {}};
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

bool IdempotencyStore::LeftByEndedBoot(const db::Row& claim) const {
  return claim["instance_id"].AsString() == instance_id_ && claim["boot_id"].AsString() != boot_id_;
}

std::int64_t IdempotencyStore::ReleaseAbandoned(db::Connection& conn) const {
  return conn
      .Query("DELETE FROM idempotency_keys WHERE state = 'running' AND instance_id = ? AND boot_id <> ?",
             {instance_id_, boot_id_})
      .affected;
}

void IdempotencyStore::Complete(db::Connection& conn, const std::string& org, const std::string& key,
                                const StoredResponse& r) const {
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
  auto cutoff = FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) - age);
  return conn.Query("DELETE FROM idempotency_keys WHERE state = 'done' AND created_at < ?", {cutoff}).affected;
}

}  // namespace halovarde
