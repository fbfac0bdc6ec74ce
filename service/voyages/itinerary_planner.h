// The planning of a voyage's itinerary, without storage or HTTP: from what the route depends on
// (ports, stops, the boat's dimensions, the effective draught, the departure) to the route
// request, the planner's answer, and the locks and route summary to store.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "reference/route_planner.h"
#include "voyages/itinerary_times.h"

namespace halovarde::voyages {

// The voyage's boat as the planner needs it (metres, and centimetres where the fleet keeps them).
struct PlanBoat {
  std::optional<double> length_m, beam_m, draft_max_m, height_above_keel_cm;
};

// A stop: its place (its ISRS code when known, else its port text) and what it adds to the
// timing (ISO-8601 times as stored, laytime in hours).
struct PlanStop {
  std::string port, isrs;
  std::string id;
  std::optional<std::string> planned_at, actual_at;
  std::optional<double> laytime_hours;
};

// What the route depends on, read at one itinerary version.
struct PlanFacts {
  std::int64_t version = 0;
  std::string kind;  // "voyage" or "day" (a pusher's day has no route)
  std::string departure_port, arrival_port, departure_code, arrival_code;
  std::optional<std::string> departure_at;  // actual, else planned (as stored)
  std::optional<double> draught_actual_m, air_draught_cm;
  std::optional<PlanBoat> boat;  // nothing: the voyage's boat is not found
  std::vector<PlanStop> stops;   // in order
};

struct PlanInput {
  std::int64_t version = 0;
  bool plannable = false;     // a voyage with both ports and its boat
  std::string not_plannable;  // why not (French); empty for a pusher's day
  reference::RouteRequest request;
  std::optional<SystemTime> departure;
  reference::BoatDimensions boat_used;
  std::vector<PlanStop> stops;  // in waypoint order
};

// The request for the facts: waypoints departure, stops, arrival (a code when known, else the
// port text); the boat with the effective draught (the voyage's, else the boat's maximum) and
// air draught (the voyage's, else the height above keel less the draught, never below 0).
PlanInput BuildPlanInput(const PlanFacts& facts);

// Adds `via` (a place text) as a waypoint on leg `via_leg` (from 0), kept between the first and
// the last waypoint.
void AddVia(reference::RouteRequest& request, const std::string& via, int via_leg);

struct Plan {
  PlanInput input;
  reference::RouteResult route;  // empty (not ok) when not plannable
};

// Plans the facts (with an optional via point) on `planner`.
Plan MakePlan(const PlanFacts& facts, const reference::RoutePlanner& planner, const std::string& via = "",
              int via_leg = -1);

// One computed lock as stored.
struct StoredLock {
  int sequence = 0;
  std::string name, waterway, isrs, lock_id;
  std::optional<std::string> eta;  // when its passage begins (itinerary_times.h); nothing without a departure
  int segment_index = 0;
  double distance_from_start_km = 0;
};

// The route summary as stored (present for a plannable voyage only).
struct StoredRoute {
  std::string engine;
  bool ok = false;
  std::string error_message;
  double distance_km = 0, duration_minutes = 0;
  std::int64_t locks_count = 0;
  std::string boat_dimensions;  // JSON text
  std::string route;            // JSON text
  // The ETAs of the arrival and of each stop ([{stop_id, eta}], JSON text); without a departure
  // none and "[]".
  std::optional<std::string> arrival_eta;
  std::string stop_etas = "[]";
  std::string timing;  // what the ETAs were computed from (itinerary_times.h), JSON text
};

// What a plan leaves in storage: the itinerary status ("none", "ready", "failed") at its
// version, the error shown to the user, the computed locks and the route summary.
struct StoredItinerary {
  std::int64_t version = 0;
  std::string status;
  std::string error_message;  // French; empty when ok
  bool ok = false;
  std::vector<StoredLock> locks;
  std::optional<StoredRoute> route;
};
StoredItinerary ItineraryToStore(const Plan& plan);

// The stops' timing facts in waypoint order, and their ids in the same order.
std::vector<StopTiming> StopTimings(const std::vector<PlanStop>& stops);
std::vector<std::string> StopIds(const std::vector<PlanStop>& stops);

}  // namespace halovarde::voyages
