/*
 * Supports replacing a planned lock by another: it finds reference locks, lists alternatives, and
 * decides whether a replanned route is kept or the lock is swapped in place. PlannedLockSet holds
 * what the plan already passes and is consulted both by Alternatives and by SwapRefusal. When a
 * route was planned through a via point, MergeViaLeg removes the extra leg this made.
 */
#include "voyages/lock_replacement.h"

#include <algorithm>
#include <cmath>

#include "reference/text.h"

namespace halovarde::voyages {

const reference::Lock* ReferenceLockOf(const reference::Network& net, const PlannedLockKeys& keys) {
  // The code is used only when the id is empty; an id that finds nothing is not tried again by
  // code.
  return net.FindLock(keys.lock_ref_id.empty() ? keys.isrs : keys.lock_ref_id);
}

// Ids and codes share one set, so a lock planned with only its code is still recognised. Empty
// keys are left out, since a lock typed by hand has both empty and must match nothing.
PlannedLockSet::PlannedLockSet(const std::vector<PlannedLockKeys>& planned) {
  for (const auto& p : planned)
    for (const auto* key : {&p.lock_ref_id, &p.isrs})
      if (!key->empty()) keys_.insert(*key);
}

bool PlannedLockSet::Passes(const reference::Lock& lock) const {
  return keys_.count(lock.id) > 0 || (!lock.isrs.empty() && keys_.count(lock.isrs) > 0);
}

std::optional<std::string> SwapRefusal(const PlannedLockSet& planned, const reference::Lock& with) {
  if (planned.Passes(with)) return "Cette écluse figure déjà dans l'itinéraire du voyage.";
  return std::nullopt;
}

std::vector<AlternativeLock> Alternatives(const reference::Network& net, const std::string& isrs,
                                          const std::string& query, const PlannedLockSet& planned) {
  std::vector<AlternativeLock> out;
  int lock = isrs.empty() ? -1 : net.LockIndex(isrs);
  if (lock < 0) return out;
  // The limit of 20 applies before the planned locks are removed: if 3 of the 20 are already on
  // the way, 17 are offered. The query is folded here, so callers pass it as typed.
  for (const auto& alt : net.LockAlternatives(lock, 50'000, reference::FoldForSearch(query), 20)) {
    const auto& l = net.dataset().locks[alt.lock];
    if (planned.Passes(l)) continue;  // already on the way
    out.push_back({l.isrs, l.id, l.name, net.WaterwayName(l.waterway_id), std::round(alt.distance_m)});
  }
  return out;
}

std::string ViaPlace(const reference::Lock& with) { return with.isrs.empty() ? with.id : with.isrs; }

ReplanChoice ChooseReplan(const reference::RouteResult& route, const reference::Lock& with,
                          const reference::Lock* replaced) {
  auto passes = [&](const reference::Lock* lock) {
    // A null lock counts as not passed, so an unknown replaced lock does not stop the new route
    // from being kept.
    return lock && std::any_of(route.locks.begin(), route.locks.end(), [&](const auto& l) { return l.lock_id == lock->id; });
  };
  return route.ok && passes(&with) && !passes(replaced) ? ReplanChoice::kNewRoute : ReplanChoice::kSwap;
}

// Has to run before the route is timed with the voyage's stops, since TimeRoute pairs the end of
// leg i with stop i and the extra leg would shift them. With `via_leg` 1, legs 1 and 2 become one:
// a lock on 1 stays, one on 2 moves to 1, one on 3 to 2. The locks' `eta_minutes` need no change
// because they count from the departure.
void MergeViaLeg(reference::RouteResult& route, int via_leg) {
  for (auto& l : route.locks)
    if (l.segment_index > via_leg) --l.segment_index;
  for (auto& b : route.bridges)
    if (b.segment_index > via_leg) --b.segment_index;
  const auto at = static_cast<std::size_t>(std::max(via_leg, 0));
  if (at + 1 >= route.legs.size()) return;
  auto& first = route.legs[at];
  const auto& second = route.legs[at + 1];
  first.to = second.to;
  first.distance_km += second.distance_km;
  first.duration_minutes += second.duration_minutes;
  first.lock_count += second.lock_count;
  // Erased only after its figures are added to the first leg, because `second` refers into this
  // vector.
  route.legs.erase(route.legs.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  if (at + 1 < route.paths.size()) {
    auto& line = route.paths[at];
    line.insert(line.end(), route.paths[at + 1].begin(), route.paths[at + 1].end());
    route.paths.erase(route.paths.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  }
}

}  // namespace halovarde::voyages
