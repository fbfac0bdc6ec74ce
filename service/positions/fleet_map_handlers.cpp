// The fleet map: every boat of the organisation at its current position, with its running
// voyage's progress along the planned locks.
#include <boost/json.hpp>

#include <cmath>

#include "fleet/fleet.h"
#include "journal/journal.h"
#include "positions/routes.h"
#include "reference/geo.h"
#include "voyages/voyages.h"

namespace halovarde::positions {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

// A boat further than this from its voyage's computed route is off route.
constexpr double kOffRouteM = 1000;

// Two decimals for display: 12.3456 becomes 12.35, and an absent value becomes null.
json::value Rounded(const std::optional<double>& v) {
  return v ? json::value(std::round(*v * 100) / 100) : json::value(nullptr);
}

// The distance from a point to the nearest stretch of the stored route's paths, when it has one.
std::optional<double> DistanceToRoute(const json::value& route, reference::LonLat at) {
  // Stays empty when no path has two points, since a lone point makes no segment; the caller then
  // leaves is_off_route false.
  std::optional<double> best;
  for (const auto& line : RoutePaths(route))
    for (std::size_t i = 1; i < line.size(); ++i) {
      double d = reference::DistanceToSegmentM(at, line[i - 1], line[i]);
      if (!best || d < *best) best = d;
    }
  return best;
}

json::object BoatEntry(Context& ctx, const PositionDeps& deps, const reference::Network& net,
                       const fleet::BoatIdentity& boat) {
  auto& conn = ctx.db();
  const auto& org = ctx.OrgId();
  // Every member is set here first, so the early returns below still answer with the full set of
  // members, null or false where nothing is known.
  json::object o{{"boat_id", boat.id},
                 {"boat_name", boat.name},
                 {"last_latitude", nullptr},
                 {"last_longitude", nullptr},
                 {"last_position_at", nullptr},
                 {"voyage_id", nullptr},
                 {"voyage_reference", nullptr},
                 {"is_off_route", false},
                 {"is_chartered", false},
                 {"owner_org_name", nullptr},
                 {"progress_percentage", nullptr},
                 {"locks_passed", nullptr},
                 {"total_locks", nullptr},
                 {"distance_remaining_km", nullptr},
                 {"next_lock_name", nullptr},
                 {"estimated_arrival_at", nullptr},
                 {"barges", json::array()}};
  auto current = deps.tracker->Current(conn, org, boat.id);
  if (current) {
    o["last_latitude"] = current->latitude;
    o["last_longitude"] = current->longitude;
    o["last_position_at"] = current->recorded_at;
  }
  auto voyage_id = voyages::LatestVoyageId(conn, org, boat.id, "in_progress");
  // A boat without a running voyage keeps its position and leaves the voyage members null.
  if (!voyage_id) return o;
  auto voyage = voyages::FindVoyageRow(conn, org, *voyage_id);
  if (!voyage) return o;
  o["voyage_id"] = *voyage_id;
  o["voyage_reference"] = (*voyage)["reference"].ToJson();
  o["estimated_arrival_at"] = (*voyage)["arrival_planned_at"].ToJson();
  auto states = journal::LockStates(conn, org, net, *voyage_id);
  int passed = 0;
  std::optional<double> traveled;
  // The distance travelled is that of the last passed lock in list order with a known distance,
  // not a measure of the current position. With locks at 10, 25 and 40 km and the first two
  // passed, passed is 2, traveled is 25 and the third is the next lock.
  for (const auto& s : states) {
    if (s.passed_at) {
      ++passed;
      if (s.planned.distance_from_start_km) traveled = s.planned.distance_from_start_km;
    } else if (o["next_lock_name"].is_null()) {
      o["next_lock_name"] = s.planned.name;
    }
  }
  o["locks_passed"] = passed;
  o["total_locks"] = static_cast<int>(states.size());
  auto route = voyages::RouteOf(conn, org, *voyage_id);
  // The test for a positive distance guards the division below; without one, remaining distance
  // and progress stay null rather than showing zero.
  if (route && route->distance_km && *route->distance_km > 0) {
    // Before the first passed lock this is 0, so the whole route remains and progress is 0 %. With
    // 25 km done of 100, 75 km remain and progress is 25 %. The bounds matter when a lock's
    // distance exceeds the route's own length.
    double done = traveled.value_or(0);
    o["distance_remaining_km"] = Rounded(std::max(0.0, *route->distance_km - done));
    o["progress_percentage"] = Rounded(std::clamp(done / *route->distance_km * 100, 0.0, 100.0));
  }
  // Needs both a route and a position; the point is given longitude first. Exactly 1000 m still
  // counts as on route.
  if (route && current)
    if (auto d = DistanceToRoute(route->route, {current->longitude, current->latitude}))
      o["is_off_route"] = *d > kOffRouteM;
  return o;
}

Response FleetPositions(Request&, Context& ctx, const PositionDeps& deps) {
  // Taken once, so all rows of one answer are worked out against the same network.
  auto net = deps.tracker->network().Current();
  json::array rows;
  // Each boat costs several reads of its own, so the time for an answer grows with the size of the
  // fleet.
  for (const auto& boat : fleet::LiveBoats(ctx.db(), ctx.OrgId())) rows.push_back(BoatEntry(ctx, deps, *net, boat));
  return Response::List(std::move(rows));
}

}  // namespace

void RegisterFleetMapHandlers(http::Router& router, const PositionDeps& deps) {
  router.Add(
      {"GET", "/api/organization/fleet-positions", http::Auth::kMember, "voyage:view", Bind(deps, FleetPositions)});
}

}  // namespace halovarde::positions
