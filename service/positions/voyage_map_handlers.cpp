// What the voyage map draws: the computed route with its locks, the travelled trace, the stops
// and statistics of the track, and the weather at a point.
#include <boost/json.hpp>

#include <cmath>

#include "core/http/api_error.h"
#include "core/ids.h"
#include "journal/journal.h"
#include "positions/routes.h"
#include "voyages/voyages.h"

namespace halovarde::positions {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// The scale sets the decimals: 100 keeps two, 10 one and 1 none. For example 12.3456 becomes
// 1234.56, then 1235, then 12.35. An empty value becomes null.
json::value Opt(const std::optional<double>& v, double scale = 100) {
  return v ? json::value(std::round(*v * scale) / scale) : json::value(nullptr);
}
json::value OptText(const std::optional<std::string>& v) { return v ? json::value(*v) : json::value(nullptr); }

// The shared start of the handlers below. An id that is not a UUID is answered as not found before
// it reaches a query, and the lookup is tied to the caller's organisation.
json::object CallersVoyage(Request& req, Context& ctx) {
  if (!IsUuid(req.Param("id"))) throw ApiError::NotFound();
  return voyages::VoyageAnswer(ctx.db(), ctx.OrgId(), req.Param("id"));
}

// Returns a copy, with null for a missing member, so the answer keeps its shape.
json::value Member(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v ? *v : json::value(nullptr);
}

// Answers even without a usable route: `ok` is then false and `route` null, while the voyage and
// its locks are still given.
Response RouteMap(Request& req, Context& ctx, const PositionDeps& deps) {
  auto voyage = CallersVoyage(req, ctx);
  const std::string id = req.Param("id");
  auto route = voyages::RouteOf(ctx.db(), ctx.OrgId(), id);
  json::value route_json = nullptr;
  bool ok = false;
  if (route && route->ok && route->route.is_object())
    if (const auto* r = route->route.as_object().if_contains("route"); r && r->is_object()) {
      route_json = *r;
      ok = true;
    }
  auto net = deps.tracker->network().Current();
  json::array locks;
  bool next_found = false;
  for (const auto& s : journal::LockStates(ctx.db(), ctx.OrgId(), *net, id)) {
    bool passed = s.passed_at.has_value();
    // Marks the first lock in list order that has not been passed, and no other. With the states
    // passed, open, passed, open, the second lock is the next one.
    bool is_next = !passed && !next_found;
    next_found = next_found || is_next;
    json::object lock{{"name", s.planned.name},
                      {"waterway", OptText(s.planned.waterway)},
                      {"latitude", s.reference ? json::value(s.reference->position.lat) : json::value(nullptr)},
                      {"longitude", s.reference ? json::value(s.reference->position.lon) : json::value(nullptr)},
                      {"passed", passed},
                      {"is_next", is_next},
                      {"eta", OptText(s.planned.eta_planned)},
                      {"isrs", s.planned.isrs.empty() ? json::value(nullptr) : json::value(s.planned.isrs)}};
    locks.push_back(std::move(lock));
  }
  return Response::Json({{"ok", ok},
                         {"voyage",
                          {{"reference", Member(voyage, "reference")},
                           {"boat_name", Member(voyage, "boat_name")},
                           {"departure_port", Member(voyage, "departure_port")},
                           {"arrival_port", Member(voyage, "arrival_port")},
                           {"status", Member(voyage, "status")}}},
                         {"route", route_json},
                         {"locks", std::move(locks)}});
}

Response Trace(Request& req, Context& ctx, const PositionDeps& deps) {
  // Called for its checks alone; the voyage it returns is not used here.
  CallersVoyage(req, ctx);
  // Only the exact value "1" asks for the compact form; "true" or an empty value gives the full
  // one.
  bool compact = req.QueryParam("compact").value_or("") == "1";
  auto fixes = deps.tracker->VoyageTrack(ctx.db(), ctx.OrgId(), req.Param("id"));
  std::vector<Fix> plain;
  plain.reserve(fixes.size());
  for (const auto& f : fixes) plain.push_back(f.fix);
  json::array segments;
  std::size_t points = 0;
  for (const auto& segment : Segments(plain, compact)) {
    json::array list;
    for (const auto& f : segment) {
      json::object p{{"lat", f.latitude}, {"lng", f.longitude}};
      // Compact points carry just their coordinates, which keeps the answer small for a long
      // voyage.
      if (!compact) {
        p["at"] = FormatIso(f.at);
        p["speed_knots"] = f.sog_knots ? json::value(*f.sog_knots) : json::value(nullptr);
        p["course_deg"] = f.cog_deg ? json::value(*f.cog_deg) : json::value(nullptr);
      }
      list.push_back(std::move(p));
    }
    // Counts the points actually sent, after Segments has done its work, so it can differ from the
    // number of stored fixes. The size must be read before the list is moved away.
    points += list.size();
    segments.push_back(std::move(list));
  }
  return Response::Json({{"segments", std::move(segments)}, {"point_count", points}});
}

// Statistics and stops are computed from the same list of fixes, so the two parts of the answer
// describe the same track.
Response GpsStatistics(Request& req, Context& ctx, const PositionDeps& deps) {
  CallersVoyage(req, ctx);
  auto fixes = deps.tracker->VoyageTrack(ctx.db(), ctx.OrgId(), req.Param("id"));
  std::vector<Fix> plain;
  plain.reserve(fixes.size());
  for (const auto& f : fixes) plain.push_back(f.fix);
  auto stats = Statistics(plain);
  json::array stops;
  // Stop lengths are rounded to a tenth of a minute, so 12.34 becomes 12.3, while the totals below
  // are rounded to whole minutes.
  for (const auto& s : Stops(plain))
    stops.push_back({{"lat", s.latitude},
                     {"lng", s.longitude},
                     {"minutes", std::round(s.minutes * 10) / 10},
                     {"started_at", FormatIso(s.from)},
                     {"ended_at", FormatIso(s.to)}});
  // The planned distance comes from the stored route and not from the track; without a route it is
  // null and the rest is still answered.
  auto route = voyages::RouteOf(ctx.db(), ctx.OrgId(), req.Param("id"));
  return Response::Json({{"point_count", stats.point_count},
                         {"real_distance_km", std::round(stats.distance_km * 100) / 100},
                         {"planned_distance_km", route ? Opt(route->distance_km) : json::value(nullptr)},
                         {"avg_speed_kmh", Opt(stats.avg_speed_kmh)},
                         {"max_speed_kmh", Opt(stats.max_speed_kmh)},
                         {"moving_minutes", std::round(stats.moving_minutes)},
                         {"stopped_minutes", std::round(stats.stopped_minutes)},
                         {"stops", std::move(stops)}});
}

// The weather at a checked point; `position` says whether the point is the boat's AIS position.
Response WeatherNow(Request& req, Context& ctx, const PositionDeps& deps) {
  auto voyage = CallersVoyage(req, ctx);
  // The bounds are the largest absolute values, 90 degrees for latitude and 180 for longitude.
  double lat = ParseCoordinate(req.QueryParam("lat"), "lat", 90);
  double lng = ParseCoordinate(req.QueryParam("lng"), "lng", 180);
  // The default stands when the voyage names no boat, the boat has no current position, its source
  // ranks below the first two, or the point lies elsewhere.
  json::object position{{"from_ais", false}, {"ais_at", nullptr}};
  // The tolerance of 0.00005 degrees on each axis lets a point that the client rounded to four
  // decimals still match: 52.12344 and 52.1234 differ by 0.00004. It is about 5.5 m in latitude.
  if (auto boat = Member(voyage, "boat_id"); boat.is_string())
    if (auto current = deps.tracker->Current(ctx.db(), ctx.OrgId(), std::string(boat.as_string()));
        current && current->source_priority <= 2 && std::abs(current->latitude - lat) < 5e-5 &&
        std::abs(current->longitude - lng) < 5e-5)
      position = {{"from_ais", true}, {"ais_at", current->recorded_at}};
  json::object out{{"position", std::move(position)}};
  // Without a provider, or when it has no answer, the `weather` member is left out and the request
  // still succeeds. The point is rounded to five decimals, about a metre, before it is passed on.
  if (auto source = deps.tracker->providers().weather)
    if (auto w = source->Now(std::round(lat * 1e5) / 1e5, std::round(lng * 1e5) / 1e5))
      out["weather"] = json::object{{"temperature_c", Opt(w->temperature_c, 10)},
                                    {"wind_kmh", Opt(w->wind_kmh, 10)},
                                    {"wind_direction_deg", Opt(w->wind_direction_deg, 1)},
                                    {"wind_gusts_kmh", Opt(w->wind_gusts_kmh, 10)},
                                    {"precipitation_mm", Opt(w->precipitation_mm, 10)},
                                    {"cloud_cover_pct", Opt(w->cloud_cover_pct, 1)},
                                    {"fog_risk", w->fog_risk}};
  return Response::Json(out);
}

}  // namespace

// The four routes share the `{id}` parameter that CallersVoyage reads, so renaming it here would
// break them all. Each asks for a member with the "voyage:view" permission.
void RegisterVoyageMapHandlers(http::Router& router, const PositionDeps& deps) {
  const std::string base = "/api/voyages/{id}/";
  router.Add({"GET", base + "route-map", http::Auth::kMember, "voyage:view", Bind(deps, RouteMap)});
  router.Add({"GET", base + "trace", http::Auth::kMember, "voyage:view", Bind(deps, Trace)});
  router.Add({"GET", base + "gps-statistics", http::Auth::kMember, "voyage:view", Bind(deps, GpsStatistics)});
  router.Add({"GET", base + "weather-now", http::Auth::kMember, "voyage:view", Bind(deps, WeatherNow)});
}

}  // namespace halovarde::positions
