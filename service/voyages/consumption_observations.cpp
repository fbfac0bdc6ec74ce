/*
 * Turns the stored measures of closed voyages into the observations that the fleet's consumption
 * model reads. Differences of readings go through one helper that gives 0 when a reading is
 * missing or runs the wrong way, so 0 stands for "not measured" in hours and litres.
 */
#include "voyages/consumption_observations.h"

namespace halovarde::voyages {

namespace {

constexpr double kKmPerNauticalMile = 1.852;

// b − a when both are known and b is above a; 0 otherwise.
double Rise(const std::optional<double>& a, const std::optional<double>& b) {
  return a && b && *b > *a ? *b - *a : 0;
}

// With one port known, the other shows as "?"; with neither, the text is empty.
std::string RouteText(const store::ClosedVoyageMeasures& v) {
  if (v.departure_port.empty() && v.arrival_port.empty()) return "";
  return (v.departure_port.empty() ? "?" : v.departure_port) + " → " + (v.arrival_port.empty() ? "?" : v.arrival_port);
}

}  // namespace

fleet::VoyageObservation ObservationOf(const store::ClosedVoyageMeasures& v) {
  fleet::VoyageObservation o;
  o.voyage_id = v.id;
  o.reference = v.reference;
  o.route = RouteText(v);
  o.closed_at = v.arrival_actual_at;
  o.engine_hours = Rise(v.hours_start, v.hours_end);
  // Taken when the main meter is missing a reading or did not advance.
  if (o.engine_hours <= 0 && v.longest_engine_run_hours && *v.longest_engine_run_hours > 0)
    o.engine_hours = *v.longest_engine_run_hours;
  // Start and end are swapped because the level falls: 18500 down to 14200 gives 4300 litres.
  o.actual_liters = Rise(v.fuel_end, v.fuel_start);
  o.refills = o.actual_liters > 0 ? 1 : 0;
  // The test on hours also prevents a division by zero. 185.2 km in 10 hours is 100 nautical
  // miles, so 10 knots.
  if (v.route_km && *v.route_km > 0 && o.engine_hours > 0)
    o.mean_speed_knots = *v.route_km / kKmPerNauticalMile / o.engine_hours;
  return o;
}

std::vector<fleet::VoyageObservation> VoyageConsumptionObservations::ClosedVoyages(db::Connection& conn,
                                                                                   const std::string& organization_id,
                                                                                   const std::string& boat_id,
                                                                                   int limit) {
  std::vector<fleet::VoyageObservation> out;
  for (const auto& v : store::ClosedVoyagesOfBoat(conn, organization_id, boat_id, limit)) out.push_back(ObservationOf(v));
  return out;
}

}  // namespace halovarde::voyages
