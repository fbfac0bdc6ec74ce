// The route planner: from, via (repeated) and to as place texts, from and to also as
// positions (from_lat/from_lng, to_lat/to_lng), and the boat's dimensions.
#include <boost/json.hpp>

#include "core/http/api_error.h"
#include "reference/handlers.h"
#include "reference/query_params.h"
#include "reference/reference_service.h"
#include "reference/to_json.h"

namespace halovarde::reference::handlers {
using http::Request;
using http::Response;

namespace {

// Reads three parameters for one end of the route: with prefix "from" they are `from`, `from_lat`
// and `from_lng`. Range errors gather in `q`, to be thrown by its Check.
Waypoint WaypointFrom(QueryParams& q, const std::string& prefix) {
  Waypoint w;
  w.place = q.Text(prefix.c_str());
  const auto lat = q.Number((prefix + "_lat").c_str(), -90, 90, false);
  const auto lng = q.Number((prefix + "_lng").c_str(), -180, 180, false);
  // A latitude without a longitude, or the reverse, sets no position. LonLat takes the longitude
  // first.
  if (lat && lng) w.position = LonLat{*lng, *lat};
  return w;
}

}  // namespace

Response PlanRoute(Request& req, Context& ctx, NetworkHolder& network) {
  QueryParams q(req);
  RouteRequest route;
  route.waypoints.push_back(WaypointFrom(q, "from"));
  // The query is walked directly because `via` may occur several times; the stops keep the order
  // of the query and lie between departure and arrival.
  for (const auto& [name, value] : req.query)
    if (name == "via") route.waypoints.push_back({std::nullopt, value, ""});
  route.waypoints.push_back(WaypointFrom(q, "to"));
  route.boat.length_m = q.Number("length_m", 1, 500, false);
  route.boat.beam_m = q.Number("beam_m", 1, 100, false);
  route.boat.draught_m = q.Number("draught_m", 0.1, 30, false);
  route.boat.air_draught_m = q.Number("air_draught_m", 0.1, 100, false);
  http::FieldErrors missing;
  if (route.waypoints.front().place.empty() && !route.waypoints.front().position) missing.Add("from", "Valeur obligatoire");
  if (route.waypoints.back().place.empty() && !route.waypoints.back().position) missing.Add("to", "Valeur obligatoire");
  // Bad values are reported before missing ends. With from_lat=95, from_lng=2 and no `from`, the
  // position stays unset and `missing` names "from", but Check throws first and names from_lat,
  // the real cause.
  q.Check();
  missing.ThrowIfAny();
  return Response::Json(RouteToJson(network.FreshPlanner(ctx.db())->Plan(route)));
}

}  // namespace halovarde::reference::handlers
