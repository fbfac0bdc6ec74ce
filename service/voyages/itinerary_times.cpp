/*
 * Walks a planned route from its departure and gives the instants at which locks, stops and the
 * arrival are reached, then converts the inputs and results of that walk to and from JSON.
 * TimeRoute moves a Clock that holds both the real instant and the planner's minutes; waits at
 * locks and calls at stops move the instant alone, so the delay carries through to the arrival.
 * RouteTimingJson and RouteTimingFromJson share one set of keys and must change together.
 */
#include "voyages/itinerary_times.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

#include "voyages/lock_hours.h"

namespace halovarde::voyages {
namespace json = boost::json;

namespace {

std::chrono::milliseconds Minutes(double minutes) {
  // Negative spans count as zero, so neither sailing nor a laytime can move time backwards.
  // Rounding is to the millisecond: 0.5 minutes gives 30000 ms.
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(std::max(0.0, minutes) * 60000)));
}

// The walk along the route: the instant reached and the planner's minutes it stands for.
struct Clock {
  SystemTime at;
  double planner_minutes = 0;
  void SailTo(double minutes) {
    // Adds only the difference from the minutes already walked, which keeps earlier waits in `at`.
    // If a passage ended at minute 62 and the leg ends at 60, nothing moves and `planner_minutes`
    // stays at 62.
    at += Minutes(minutes - planner_minutes);
    planner_minutes = std::max(planner_minutes, minutes);
  }
};

SystemTime Call(SystemTime reached, const StopTiming& stop) {
  // A recorded time replaces the computed one even when it is earlier. Otherwise a boat reaching
  // the stop at 10:00 for a planned 12:00 with 3 hours of laytime leaves at 15:00; with no planned
  // time the call begins on reaching it.
  SystemTime begins = stop.actual_at ? *stop.actual_at : std::max(reached, stop.planned_at.value_or(reached));
  return begins + Minutes(stop.laytime_hours * 60);
}

}  // namespace

// Example: departure 06:00, legs of 60 and 90 minutes, a lock at minute 30 that opens at 07:00 and
// takes 15. The boat is there at 06:30, passes at 07:00, is out at 07:15 and reaches the stop at
// 07:30. Two hours of laytime end at 09:30, and the arrival is at 11:00.
RouteTimes TimeRoute(const reference::RouteResult& route, SystemTime departure, const std::vector<StopTiming>& stops) {
  RouteTimes out;
  Clock clock{departure};
  std::size_t next_lock = 0;
  double leg_end = 0;
  const std::size_t legs = route.legs.size();
  for (std::size_t leg = 0; leg < legs; ++leg) {
    leg_end += route.legs[leg].duration_minutes;
    const bool last = leg + 1 == legs;
    // Relies on locks being in route order, since the loop halts at the first lock of a later leg.
    // The last leg takes all that remain, which keeps one time per lock.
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
    // Records when the boat gets there, not when its call begins, so an early boat shows a time
    // before the planned one.
    out.stops.push_back(stop.actual_at.value_or(clock.at));
    clock.at = Call(clock.at, stop);
  }
  for (; next_lock < route.locks.size(); ++next_lock) out.locks.push_back(clock.at);  // a route without legs
  out.arrival = clock.at;
  return out;
}

std::string RouteTimingJson(const reference::RouteResult& route) {
  json::array legs, locks;
  for (const auto& l : route.legs) legs.push_back(l.duration_minutes);
  for (const auto& l : route.locks)
    locks.push_back({{"lock_id", l.lock_id}, {"segment_index", l.segment_index}, {"eta_minutes", l.eta_minutes},
                     {"passage_minutes", l.passage_minutes}, {"hours_pattern", l.hours_pattern}});
  return json::serialize(json::object{{"legs", std::move(legs)}, {"locks", std::move(locks)}});
}

std::optional<reference::RouteResult> RouteTimingFromJson(std::string_view text) {
  boost::system::error_code ec;
  auto parsed = json::parse(text, ec);
  if (ec || !parsed.is_object()) return std::nullopt;
  const auto& o = parsed.as_object();
  const auto* legs = o.if_contains("legs");
  const auto* locks = o.if_contains("locks");
  if (!legs || !legs->is_array() || !locks || !locks->is_array()) return std::nullopt;
  // Only the fields TimeRoute reads are filled; names and distances keep their defaults, so the
  // result serves for timing and not for storing as a route.
  reference::RouteResult r;
  r.ok = true;
  try {
    for (const auto& minutes : legs->as_array()) r.legs.push_back({.duration_minutes = minutes.to_number<double>()});
    for (const auto& item : locks->as_array()) {
      const auto& l = item.as_object();
      reference::RouteLock lock;
      lock.lock_id = json::value_to<std::string>(l.at("lock_id"));
      lock.segment_index = static_cast<int>(l.at("segment_index").to_number<double>());
      lock.eta_minutes = l.at("eta_minutes").to_number<double>();
      lock.passage_minutes = l.at("passage_minutes").to_number<double>();
      lock.hours_pattern = json::value_to<std::string>(l.at("hours_pattern"));
      r.locks.push_back(std::move(lock));
    }
  } catch (const std::exception&) {
    // A missing key or a wrong type throws from the accessors above, and the half-filled route is
    // dropped whole rather than timed with gaps.
    return std::nullopt;
  }
  return r;
}

std::string StopEtasJson(const RouteTimes& times, const std::vector<std::string>& stop_ids) {
  json::array stops;
  // Stops at the shorter list, since TimeRoute gives no time to a stop that has no leg end before
  // the arrival.
  for (std::size_t i = 0; i < times.stops.size() && i < stop_ids.size(); ++i)
    stops.push_back({{"stop_id", stop_ids[i]}, {"eta", FormatIso(times.stops[i])}});
  return json::serialize(stops);
}

}  // namespace halovarde::voyages
