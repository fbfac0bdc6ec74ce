// Counters of failed attempts per bucket ("login:ip:…", "login:account:…"), kept in the database
// so every service instance shares them and a restart does not reset them. After
// `max_failures` within `window`, the bucket is blocked for `block`.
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
// Counts one failure; call in a write transaction.
void RecordFailure(db::Connection& conn, const std::string& bucket, const ThrottlePolicy& policy);
void ResetBucket(db::Connection& conn, const std::string& bucket);

}  // namespace halovarde::auth
