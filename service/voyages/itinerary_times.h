// The timing of a planned route: when the boat reaches each lock, each stop and the arrival,
// from the departure (the actual one once the voyage is under way). Pure, no I/O.
//
// The planner's minutes (sailing and lock passages) are walked leg by leg from the departure:
//   - a lock's passage begins on arrival, or at its next opening when it is closed then
//     (lock_hours.h); the wait moves everything after it;
//   - a stop is reached at the end of its leg; its call begins at the stop's planned time when
//     the boat is early, at its actual time once recorded, and lasts its laytime; the next leg
//     starts when the call ends.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "reference/route_planner.h"

namespace halovarde::voyages {

// What a stop adds to the timing.
struct StopTiming {
  std::optional<SystemTime> planned_at, actual_at;
  double laytime_hours = 0;
};

struct RouteTimes {
  std::vector<SystemTime> locks;  // one per route lock, in route order: when its passage begins
  std::vector<SystemTime> stops;  // one per stop: its arrival
  SystemTime arrival;
};

// `stops` in waypoint order, one per leg end before the arrival; a leg end without a stop makes
// no call.
RouteTimes TimeRoute(const reference::RouteResult& route, SystemTime departure, const std::vector<StopTiming>& stops);

// What TimeRoute reads of a route (legs' minutes; locks' id, leg, minutes and opening hours), as
// JSON text kept beside the stored route so the voyage can be timed again without planning, and
// read back (nothing for an unreadable text).
std::string RouteTimingJson(const reference::RouteResult& route);
std::optional<reference::RouteResult> RouteTimingFromJson(std::string_view text);

// [{stop_id, eta}] as JSON text, for the stops that have a time.
std::string StopEtasJson(const RouteTimes& times, const std::vector<std::string>& stop_ids);

}  // namespace halovarde::voyages
