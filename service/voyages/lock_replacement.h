// Replacing a lock of a voyage's itinerary by another of the reference network, without
// storage or HTTP: which reference lock a planned one stands for, which locks the plan already
// passes, the alternatives offered, and the choice a replan makes between the new route and a
// swap in place.
#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reference/network.h"
#include "reference/route_planner.h"

namespace halovarde::voyages {

// A planned lock's links to the reference (both empty for a lock typed by hand).
struct PlannedLockKeys {
  std::string lock_ref_id, isrs;
};

// The reference lock a planned lock stands for (by id, else by code), or nothing.
const reference::Lock* ReferenceLockOf(const reference::Network& net, const PlannedLockKeys& keys);

// The reference locks an itinerary passes, by id and by code.
class PlannedLockSet {
 public:
  explicit PlannedLockSet(const std::vector<PlannedLockKeys>& planned);
  bool Passes(const reference::Lock& lock) const;

 private:
  std::set<std::string> keys_;
};

// The refusal (for `withIsrs`) of putting a lock the itinerary already passes in the place of
// another: the plan would pass it twice. Nothing when the swap may happen.
std::optional<std::string> SwapRefusal(const PlannedLockSet& planned, const reference::Lock& with);

struct AlternativeLock {
  std::string isrs;  // empty when the lock has no code
  std::string lock_id, name, waterway;
  double distance_m = 0;  // rounded to the metre
};

// Up to 20 reference locks within 50 km of the lock `isrs` whose folded name matches `query`,
// nearest first, leaving out those the itinerary already passes. Empty for an unknown lock.
std::vector<AlternativeLock> Alternatives(const reference::Network& net, const std::string& isrs,
                                          const std::string& query, const PlannedLockSet& planned);

// The place a replan routes through: the lock's code, else its id.
std::string ViaPlace(const reference::Lock& with);

enum class ReplanChoice {
  kNewRoute,  // the route through `with` avoids the replaced lock: keep it
  kSwap,      // no route, or one that still passes the replaced lock: swap the lock in place
};
ReplanChoice ChooseReplan(const reference::RouteResult& route, const reference::Lock& with,
                          const reference::Lock* replaced);

// The via point split leg `via_leg` in two: count the route's legs (locks, bridges, legs and
// their lines) as the voyage's own again.
void MergeViaLeg(reference::RouteResult& route, int via_leg);

}  // namespace halovarde::voyages
