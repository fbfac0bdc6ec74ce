// The voyage's progress without HTTP or SQL: which planned locks the journal shows passed, and
// the distances and speeds of the recorded positions.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace halovarde::journal {

struct PlannedLockKey {
  std::string reference_id;  // the reference lock's id, "" when the lock is not in the reference
  std::string name;
};

struct LockEventKey {
  std::string type;  // lock_in, lock_passage (others are ignored)
  std::string lock_id, lock_name, description, event_at;
};

// The lock name an event names: its lock name, else the part of the description before " — "
// (a lock outside the reference is written at the head of the description).
std::string EventLockName(const LockEventKey& event);

// For each planned lock in route order, the instant it was passed, or nothing. The lock events
// are taken in journal order; each passage (a lock entry or a passage) passes the first planned
// lock not yet passed that it names — by reference id when both have one, else by name (case and
// accents ignored) — so a lock planned twice is passed twice.
std::vector<std::optional<std::string>> PassedAt(const std::vector<PlannedLockKey>& planned,
                                                 const std::vector<LockEventKey>& events);

// One leg between two consecutive recorded positions: the distance along the waterway axis and
// the hours between them.
struct TrackLeg {
  double km = 0;
  double hours = 0;
};

struct Speeds {
  double navigated_km = 0;
  std::optional<double> avg_kmh, max_kmh;  // nothing without a leg under way
};

// The distance sailed and the speeds over the legs. A leg counts as under way at 1 km/h and
// more; the average is over those legs only (distance over time), the maximum is the fastest.
Speeds TrackSpeeds(const std::vector<TrackLeg>& legs);

}  // namespace halovarde::journal
