#include "voyages/itinerary_times.h"

#include <algorithm>
#include <cmath>

#include "voyages/lock_hours.h"

namespace halovarde::voyages {

namespace {

std::chrono::milliseconds Minutes(double minutes) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(std::max(0.0, minutes) * 60000)));
}

// The walk along the route: the instant reached and the planner's minutes it stands for.
struct Clock {
  SystemTime at;
  double planner_minutes = 0;
  void SailTo(double minutes) {
    at += Minutes(minutes - planner_minutes);
    planner_minutes = std::max(planner_minutes, minutes);
  }
};

SystemTime Call(SystemTime reached, const StopTiming& stop) {
  SystemTime begins = stop.actual_at ? *stop.actual_at : std::max(reached, stop.planned_at.value_or(reached));
  return begins + Minutes(stop.laytime_hours * 60);
}

}  // namespace

RouteTimes TimeRoute(const reference::RouteResult& route, SystemTime departure, const std::vector<StopTiming>& stops) {
  RouteTimes out;
  Clock clock{departure};
  std::size_t next_lock = 0;
  double leg_end = 0;
  const std::size_t legs = route.legs.size();
  for (std::size_t leg = 0; leg < legs; ++leg) {
    leg_end += route.legs[leg].duration_minutes;
    const bool last = leg + 1 == legs;
    for (; next_lock < route.locks.size() && (last || route.locks[next_lock].segment_index <= static_cast<int>(leg));
         ++next_lock) {
      const auto& lock = route.locks[next_lock];
      clock.SailTo(lock.eta_minutes);
      clock.at = EarliestPassage(lock.hours_pattern, clock.at);
      out.locks.push_back(clock.at);
      clock.SailTo(clock.planner_minutes + lock.passage_minutes);
    }
    clock.SailTo(leg_end);
    if (last || leg >= stops.size()) continue;
    const auto& stop = stops[leg];
    out.stops.push_back(stop.actual_at.value_or(clock.at));
    clock.at = Call(clock.at, stop);
  }
  for (; next_lock < route.locks.size(); ++next_lock) out.locks.push_back(clock.at);  // a route without legs
  out.arrival = clock.at;
  return out;
}

}  // namespace halovarde::voyages
