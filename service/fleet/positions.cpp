/*
 * Answers two read-only questions about a boat: its AIS static data and its current position. Each
 * route checks the boat, then asks the plugged-in position reader, if there is one, and turns its
 * answer into JSON. A missing reader and a reader with nothing to say give the same reply, with
 * the usual top-level keys, so clients need no special case. Nothing is written or cached here.
 */
#include "fleet/positions.h"

#include <boost/json.hpp>

#include <chrono>
#include <cmath>

#include "core/clock.h"
#include "fleet/boats.h"
#include "fleet/providers.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

template <typename T>
json::value Opt(const std::optional<T>& v) {
  return v ? json::value(*v) : json::value(nullptr);
}

json::object AisStaticJson(Context& ctx, const FleetProviders& providers, const std::string& boat_id) {
  RequireBoat(ctx, boat_id);
  std::optional<AisStatic> s;
  if (auto& reader = providers.positions) s = reader->Static(ctx.db(), ctx.OrgId(), boat_id);
  // A default AisStatic has its optionals empty, so the single return below also covers a missing
  // answer: the keys are all there and their values all null.
  AisStatic none;
  const AisStatic& a = s ? *s : none;
  return {{"last_static_at", Opt(a.last_static_at)}, {"mmsi", Opt(a.mmsi)}, {"name", Opt(a.name)},
          {"eni", Opt(a.eni)}, {"imo", Opt(a.imo)}, {"ais_class", Opt(a.ais_class)},
          {"hazard_cones", Opt(a.hazard_cones)}, {"loaded", Opt(a.loaded)}, {"callsign", Opt(a.callsign)},
          {"ship_type_code", Opt(a.ship_type_code)}, {"inland_ship_type", Opt(a.inland_ship_type)},
          {"length_meters", Opt(a.length_meters)},   {"beam_meters", Opt(a.beam_meters)},
          {"draught_meters", Opt(a.draught_meters)}};
}

json::object CurrentPositionJson(Context& ctx, const FleetProviders& providers, const std::string& boat_id) {
  RequireBoat(ctx, boat_id);
  std::optional<PositionFix> fix;
  if (auto& reader = providers.positions) fix = reader->Current(ctx.db(), ctx.OrgId(), boat_id);
  // Without a fix, stale is true and the age null, so the reply cannot be read as a fresh
  // position.
  if (!fix)
    return {{"position", nullptr}, {"source", nullptr}, {"source_priority", nullptr}, {"recorded_at", nullptr},
            {"age_seconds", nullptr}, {"stale", true}, {"ais_warnings", json::array()}};
  json::value age = nullptr;
  // The age stays null when recorded_at cannot be parsed; the position itself is still returned.
  if (auto at = ParseIso(fix->recorded_at)) {
    // Held at 0 when the recording clock runs ahead of this one: a fix stamped 3 seconds in the
    // future gives 0, not -3.
    age = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(Now() - *at).count());
  }
  json::array warnings;
  for (const auto& w : fix->ais_warnings) {
    json::object o{{"code", w.code}};
    // Rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3. A measure the warning
    // lacks is left out rather than sent as null.
    if (w.speed_kmh) o["speed_kmh"] = std::round(*w.speed_kmh * 10) / 10;
    if (w.silence_seconds) o["silence_seconds"] = *w.silence_seconds;
    warnings.push_back(std::move(o));
  }
  return {{"position",
           {{"latitude", fix->latitude}, {"longitude", fix->longitude}, {"speed_knots", Opt(fix->speed_knots)},
            {"course_deg", Opt(fix->course_deg)}, {"heading_deg", Opt(fix->heading_deg)},
            {"navigation_status", Opt(fix->navigation_status)}, {"received_at", fix->recorded_at},
            {"voyage_id", Opt(fix->voyage_id)}, {"accuracy_m", Opt(fix->accuracy_m)}}},
          {"source", fix->source},
          {"source_priority", fix->source_priority},
          {"recorded_at", fix->recorded_at},
          {"age_seconds", age},
          {"stale", fix->stale},
          {"ais_warnings", std::move(warnings)}};
}

}  // namespace

void RegisterPositionRoutes(http::Router& router, const FleetProviders& providers) {
  // Both handlers keep a reference to providers, so it must outlive the router.
  router.Add({"GET", "/api/boats/{id}/ais-static", http::Auth::kMember, "boat:view",
              [&providers](Request& req, Context& ctx) { return Response::Json(AisStaticJson(ctx, providers, req.Param("id"))); }});
  router.Add({"GET", "/api/boats/{id}/current-position", http::Auth::kMember, "boat:view",
              [&providers](Request& req, Context& ctx) { return Response::Json(CurrentPositionJson(ctx, providers, req.Param("id"))); }});
}

}  // namespace halovarde::fleet
