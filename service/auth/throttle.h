// Counters of attempts per bucket ("login:ip:…", "login:account:…"), kept in the database so
// every service instance shares them and a restart does not reset them. An attempt is counted
// before it is checked, in one atomic statement, so concurrent attempts cannot all slip under
// the limit; a success takes it back. Beyond `max_failures` attempts within `window`, the bucket
// is blocked for `block`.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "core/db/database.h"

namespace halovarde::auth {

struct ThrottlePolicy {
  int max_failures = 5;
  std::chrono::seconds window = std::chrono::minutes(15);
  std::chrono::seconds block = std::chrono::minutes(15);
};

// Seconds the bucket stays blocked (0: free).
std::int64_t BlockedSeconds(db::Connection& conn, const std::string& bucket);
// Counts one attempt about to be checked and answers the seconds the bucket is blocked (0: the
// check may go on). Call in a write transaction and commit it before the check.
std::int64_t CountAttempt(db::Connection& conn, const std::string& bucket, const ThrottlePolicy& policy);
// Takes back a counted attempt that succeeded (the bucket keeps counting the others).
void ForgiveAttempt(db::Connection& conn, const std::string& bucket);
// Forgets the bucket's attempts (the account's, after a success).
void ResetBucket(db::Connection& conn, const std::string& bucket);

}  // namespace halovarde::auth
