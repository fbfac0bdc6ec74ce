// At-most-once writes by Idempotency-Key, per organisation. A write that runs in one transaction
// claims its key inside that transaction, beside its effect and its recorded answer: one writer
// turn per write, and a failed or cut attempt leaves no claim (its transaction rolls back with
// it). Concurrent attempts meet on the key's row: on SQLite behind the writer, on PostgreSQL at
// the unique key, and the later ones find the answer once the first commits. A write that
// manages its own transactions claims the key in its own committed row instead (so concurrent
// replays see it while it runs). Answers are kept at least 30 days (boats stay offline for
// days). A committed claim names the instance and the boot that took it: an instance starting
// again releases the claims its ended boots left, so a write cut by a crash is replayed at once;
// claims of other instances are taken over only when their lease ends.
#pragma once
#include <chrono>
#include <string>

#include "core/db/database.h"

namespace halovarde {

struct StoredResponse {
  int status = 0;
  std::string content_type;
  std::string body;
};

class IdempotencyStore {
 public:
  enum class Outcome {
    kProceed,   // the caller owns the key: run the write, then Complete (or Forget / Release)
    kReplay,    // already done: answer `stored`
    kBusy,      // another attempt is still running after the wait
    kMismatch,  // the key was used for a different request
  };
  struct Claim {
    Outcome outcome;
    StoredResponse stored;
  };

  // `instance_id` and `boot_id` identify this process (see core/instance.h).
  IdempotencyStore(std::string instance_id, std::string boot_id,
                   std::chrono::milliseconds wait = std::chrono::seconds(10),
                   std::chrono::milliseconds lease = std::chrono::minutes(2))
      : instance_id_(std::move(instance_id)), boot_id_(std::move(boot_id)), wait_(wait), lease_(lease) {}

  // Claims the key inside the write transaction open on `conn`, without waiting: kBusy when a
  // committed claim of a running attempt holds it (the caller rolls back, pauses `poll()` and
  // tries again until `wait()` has passed). On kProceed the caller runs the write and, in the
  // same transaction, Complete or Forget; otherwise it rolls back.
  Claim ClaimInTransaction(db::Connection& conn, const std::string& org, const std::string& user,
                           const std::string& key, const std::string& fingerprint) const;
  // Removes this attempt's uncommitted claim: the write commits without a recorded answer.
  void Forget(db::Connection& conn, const std::string& org, const std::string& key) const;

  // For writes that manage their own transactions: claims the key in its own committed row.
  // `fingerprint` identifies the request (method, path, caller, body). Waits up to the wait time
  // while another attempt with the same key runs; a running claim whose lease ran out, or which an
  // ended boot of this instance left, is taken over.
  Claim Begin(db::Database& db, const std::string& org, const std::string& user,
              const std::string& key, const std::string& fingerprint) const;
  // Records the response; call inside the write's transaction, on its connection.
  void Complete(db::Connection& conn, const std::string& org, const std::string& key,
                const StoredResponse& response) const;
  // Gives a committed claim back after a failed attempt (its transaction rolled back).
  void Release(db::Database& db, const std::string& org, const std::string& key) const;
  // Releases the claims that ended boots of this instance left (their attempts died with them).
  // Call at start, before serving. Returns how many.
  std::int64_t ReleaseAbandoned(db::Connection& conn) const;
  // Deletes finished keys older than `age` (30 days by default). Returns how many.
  static std::int64_t Purge(db::Connection& conn, std::chrono::hours age = std::chrono::hours(24 * 30));

  std::chrono::milliseconds wait() const { return wait_; }
  static constexpr std::chrono::milliseconds poll() { return std::chrono::milliseconds(25); }

 private:
  // What the key's existing row means for this attempt: kProceed when it took a claim over,
  // kBusy while a running attempt holds it (or when the row went in the meantime).
  Claim Inspect(db::Connection& conn, const std::string& org, const std::string& key,
                const std::string& fingerprint) const;
  bool LeftByEndedBoot(const db::Row& claim) const;

  std::string instance_id_;
  std::string boot_id_;
  std::chrono::milliseconds wait_;
  std::chrono::milliseconds lease_;
};

}  // namespace halovarde
