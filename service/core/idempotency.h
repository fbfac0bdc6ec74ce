// At-most-once writes by Idempotency-Key, per organisation. A key is claimed in its own committed
// transaction (so concurrent replays see it), its response recorded in the same transaction as
// the write's effect, and kept at least 30 days (boats stay offline for days). A claim names the
// instance and the boot that took it: an instance starting again releases the claims its ended
// boots left, so a write cut by a crash is replayed at once; claims of other instances are taken
// over only when their lease ends.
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
    kProceed,   // the caller owns the key: run the write, then Complete or Release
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

  // `fingerprint` identifies the request (method, path, caller, body). Waits up to the wait time
  // while another attempt with the same key runs; a running claim whose lease ran out, or which an
  // ended boot of this instance left, is taken over.
  Claim Begin(db::Database& db, const std::string& org, const std::string& user,
              const std::string& key, const std::string& fingerprint) const;
  // Records the response; call inside the write's transaction, on its connection.
  void Complete(db::Connection& conn, const std::string& org, const std::string& key,
                const StoredResponse& response) const;
  // Gives the key back after a failed attempt (its transaction rolled back).
  void Release(db::Database& db, const std::string& org, const std::string& key) const;
  // Releases the claims that ended boots of this instance left (their attempts died with them).
  // Call at start, before serving. Returns how many.
  std::int64_t ReleaseAbandoned(db::Connection& conn) const;
  // Deletes finished keys older than `age` (30 days by default). Returns how many.
  static std::int64_t Purge(db::Connection& conn, std::chrono::hours age = std::chrono::hours(24 * 30));

 private:
  bool LeftByEndedBoot(const db::Row& claim) const;

  std::string instance_id_;
  std::string boot_id_;
  std::chrono::milliseconds wait_;
  std::chrono::milliseconds lease_;
};

}  // namespace halovarde
