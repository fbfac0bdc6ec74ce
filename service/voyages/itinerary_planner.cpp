/*
 * Turns the facts of a voyage into a route request, has the planner answer it, and shapes the
 * answer into the locks and summary to store. MakePlan leads: BuildPlanInput either fills the
 * request or leaves `plannable` false, AddVia may insert one more waypoint, and the planner is
 * called for a plannable voyage only. ItineraryToStore then takes that Plan and, when the route is
 * ok and has a departure, times it with TimeRoute. Stops keep one order through the waypoints,
 * StopTimings and StopIds, because times are matched to stops by position.
 */
#include "voyages/itinerary_planner.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "reference/reference_routes.h"

namespace halovarde::voyages {
namespace json = boost::json;

namespace {

// Routing prefers the code while display prefers the name; either one stands in for the other when
// it is empty.
reference::Waypoint PortWaypoint(const std::string& code, const std::string& name) {
  reference::Waypoint w;
  w.place = code.empty() ? name : code;
  w.label = name.empty() ? code : name;
  return w;
}

// An unknown dimension is written as null, so the stored object has the same four keys for every
// boat.
json::value OptJson(const std::optional<double>& d) { return d ? json::value(*d) : json::value(nullptr); }

std::string BoatUsedJson(const reference::BoatDimensions& boat) {
  return json::serialize(json::object{{"length_m", OptJson(boat.length_m)},
                                      {"beam_m", OptJson(boat.beam_m)},
                                      {"draught_m", OptJson(boat.draught_m)},
                                      {"air_draught_m", OptJson(boat.air_draught_m)}});
}

std::optional<SystemTime> OptTime(const std::optional<std::string>& text) {
  return text ? ParseIso(*text) : std::nullopt;
}

}  // namespace

std::vector<StopTiming> StopTimings(const std::vector<PlanStop>& stops) {
  std::vector<StopTiming> out;
  // A stop without times or laytime still gets an entry: dropping it would shift the later stops
  // onto the wrong legs in TimeRoute.
  for (const auto& s : stops) out.push_back({OptTime(s.planned_at), OptTime(s.actual_at), s.laytime_hours.value_or(0)});
  return out;
}

std::vector<std::string> StopIds(const std::vector<PlanStop>& stops) {
  std::vector<std::string> out;
  for (const auto& s : stops) out.push_back(s.id);
  return out;
}

PlanInput BuildPlanInput(const PlanFacts& f) {
  PlanInput in;
  in.version = f.version;
  // A day leaves `plannable` false with `not_plannable` empty. ItineraryToStore reads that pair as
  // ok with status "none", whereas a message there gives "failed".
  if (f.kind == "day") return in;
  if ((f.departure_port.empty() && f.departure_code.empty()) || (f.arrival_port.empty() && f.arrival_code.empty())) {
    in.not_plannable = "Itinéraire non calculé : les ports de départ et d'arrivée sont nécessaires.";
    return in;
  }
  if (!f.boat) {
    in.not_plannable = "Itinéraire non calculé : le bateau du voyage est introuvable.";
    return in;
  }
  in.plannable = true;
  auto& boat = in.request.boat;
  boat.length_m = f.boat->length_m;
  boat.beam_m = f.boat->beam_m;
  // Set before the air draught, which may be derived from it: 1100 cm above the keel with a
  // draught of 2.8 m gives 11.0 - 2.8 = 8.2 m. With neither draught known, that derivation is
  // skipped and the air draught stays unset.
  boat.draught_m = f.draught_actual_m ? f.draught_actual_m : f.boat->draft_max_m;
  if (f.air_draught_cm) boat.air_draught_m = *f.air_draught_cm / 100.0;
  else if (f.boat->height_above_keel_cm && boat.draught_m)
    boat.air_draught_m = std::max(0.0, *f.boat->height_above_keel_cm / 100.0 - *boat.draught_m);
  in.boat_used = boat;
  in.request.waypoints.push_back(PortWaypoint(f.departure_code, f.departure_port));
  for (const auto& s : f.stops) in.request.waypoints.push_back(PortWaypoint(s.isrs, s.port));
  in.request.waypoints.push_back(PortWaypoint(f.arrival_code, f.arrival_port));
  if (f.departure_at) in.departure = ParseIso(*f.departure_at);
  in.stops = f.stops;
  return in;
}

void AddVia(reference::RouteRequest& request, const std::string& via, int via_leg) {
  reference::Waypoint w;
  w.place = via;
  auto& wps = request.waypoints;
  // Needs at least two waypoints, or the bounds of the clamp would cross; a plannable request has
  // its two ports. With three waypoints, leg 0 inserts at 1, the default -1 also gives 1, and leg
  // 9 is held to 2, just before the arrival.
  int at = std::clamp(via_leg + 1, 1, static_cast<int>(wps.size()) - 1);
  wps.insert(wps.begin() + at, w);
}

Plan MakePlan(const PlanFacts& facts, const reference::RoutePlanner& planner, const std::string& via, int via_leg) {
  Plan p{BuildPlanInput(facts), {}};
  if (!p.input.plannable) return p;
  if (!via.empty()) AddVia(p.input.request, via, via_leg);
  p.route = planner.Plan(p.input.request);
  return p;
}

StoredItinerary ItineraryToStore(const Plan& p) {
  StoredItinerary out;
  out.version = p.input.version;
  if (!p.input.plannable) {
    out.ok = p.input.not_plannable.empty();
    out.error_message = p.input.not_plannable;
    out.status = out.ok ? "none" : "failed";
    return out;
  }
  const auto& route = p.route;
  out.ok = route.ok;
  out.error_message = route.ok ? "" : route.error_message;
  out.status = route.ok ? "ready" : "failed";
  std::optional<RouteTimes> times;
  // Without a departure the locks and the summary are still stored, only with no ETAs.
  if (route.ok && p.input.departure) times = TimeRoute(route, *p.input.departure, StopTimings(p.input.stops));
  for (std::size_t i = 0; i < route.locks.size(); ++i) {
    const auto& lock = route.locks[i];
    StoredLock s{lock.sequence, lock.name, lock.waterway_name, lock.isrs, lock.lock_id, std::nullopt,
                 lock.segment_index, lock.distance_from_start_km};
    // TimeRoute returns one time per route lock in the same order, so `i` indexes both lists.
    if (times) s.eta = FormatIso(times->locks[i]);
    out.locks.push_back(std::move(s));
  }
  out.route = StoredRoute{route.engine,
                          route.ok,
                          route.ok ? "" : route.error_message,
                          route.distance_km,
                          route.duration_minutes,
                          static_cast<std::int64_t>(route.locks.size()),
                          BoatUsedJson(p.input.boat_used),
                          json::serialize(reference::RouteToJson(route))};
  // Written even without a departure, so that ETAs can be worked out later from the stored text
  // through RouteTimingFromJson and TimeRoute.
  out.route->timing = RouteTimingJson(route);
  if (times) {
    out.route->arrival_eta = FormatIso(times->arrival);
    out.route->stop_etas = StopEtasJson(*times, StopIds(p.input.stops));
  }
  return out;
}

}  // namespace halovarde::voyages
