// Where the voyage stands on its route: the planned locks passed, the distances and speeds,
// and the planned voyage's checks (the computed route, the lowest bridge), and the gates of its
// locks for the chart.
#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "fleet/fleet.h"
#include "journal/handler_support.h"
#include "journal/journal.h"
#include "journal/progress.h"
#include "journal/routes.h"
#include "reference/geo.h"
#include "reference/route_planner.h"
#include "voyages/voyages.h"

namespace halovarde::journal {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

json::value Opt(const std::optional<double>& v) { return v ? json::value(*v) : json::value(nullptr); }
json::value OptText(const std::optional<std::string>& v) { return v ? json::value(*v) : json::value(nullptr); }
json::value Rounded(const std::optional<double>& v) {
  return v ? json::value(std::round(*v * 100) / 100) : json::value(nullptr);
}

json::object LockToJson(const LockState& s) {
  json::array chambers;
  std::optional<double> length_max, width_max;
  if (s.reference) {
    for (const auto& c : s.reference->chambers) chambers.push_back({{"length_m", c.length_m}, {"width_m", c.width_m}});
    length_max = s.reference->length_max_m;
    width_max = s.reference->width_max_m;
  }
  return {{"id", s.Id()},
          {"planned_lock_id", s.planned.id},
          {"name", s.planned.name},
          {"waterway", OptText(s.planned.waterway)},
          {"passed", s.passed_at.has_value()},
          {"passed_at", OptText(s.passed_at)},
          {"euris_isrs", s.planned.isrs.empty() ? json::value(nullptr) : json::value(s.planned.isrs)},
          {"segment_index", s.planned.segment_index ? json::value(*s.planned.segment_index) : json::value(nullptr)},
          {"chambers", std::move(chambers)},
          {"length_max_m", Opt(length_max)},
          {"width_max_m", Opt(width_max)}};
}

Response LockProgress(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string id = req.Param("id");
  CallersVoyage(ctx, id);
  auto net = deps.network->Current();
  auto states = LockStates(ctx.db(), ctx.OrgId(), *net, id);
  json::array locks;
  int passed = 0;
  for (const auto& s : states) {
    passed += s.passed_at.has_value();
    locks.push_back(LockToJson(s));
  }
  auto route = voyages::RouteOf(ctx.db(), ctx.OrgId(), id);
  int total = static_cast<int>(states.size());
  return Response::Json({{"locks", std::move(locks)},
                         {"counters", {{"passed", passed}, {"expected_total", total}, {"remaining", total - passed}}},
                         {"distance_km", route ? Opt(route->distance_km) : nullptr},
                         {"duration_minutes", route ? Opt(route->duration_minutes) : nullptr}});
}

struct Fix {
  reference::LonLat at;
  SystemTime when;
};

// The journal's recorded positions in time order.
std::vector<Fix> RecordedPositions(Context& ctx, const std::string& voyage_id) {
  std::vector<Fix> out;
  for (const auto& e : OrderedEvents(ctx.db(), ctx.OrgId(), voyage_id)) {
    if (e["latitude"].IsNull() || e["longitude"].IsNull()) continue;
    auto when = ParseIso(e["event_at"].AsString());
    if (when) out.push_back({{e["longitude"].AsDouble(), e["latitude"].AsDouble()}, *when});
  }
  return out;
}

// The positions progress follows: the position subsystem's track when it has one, else the
// positions recorded on the events.
struct Followed {
  std::vector<Fix> fixes;
  bool from_track = false;
  std::optional<double> speed_knots, heading_deg;
};

Followed FollowedPositions(Context& ctx, const JournalDeps& deps, const std::string& voyage_id) {
  Followed out;
  if (auto source = deps.track ? deps.track() : nullptr) {
    auto track = source->VoyageTrack(ctx.db(), ctx.OrgId(), voyage_id);
    for (const auto& p : track.points)
      if (auto when = ParseIso(p.at)) out.fixes.push_back({{p.longitude, p.latitude}, *when});
    if (!out.fixes.empty()) {
      out.from_track = true;
      out.speed_knots = track.speed_knots;
      out.heading_deg = track.heading_deg;
      return out;
    }
  }
  out.fixes = RecordedPositions(ctx, voyage_id);
  return out;
}

// The legs between consecutive positions: a track's fixes are dense and already cleaned, so its
// legs are the great-circle distances; the events' few positions are measured on the waterway axis.
std::vector<TrackLeg> Legs(const Followed& followed, const reference::Network& net) {
  std::vector<TrackLeg> legs;
  const auto& fixes = followed.fixes;
  for (std::size_t i = 1; i < fixes.size(); ++i) {
    double hours = std::chrono::duration<double, std::ratio<3600>>(fixes[i].when - fixes[i - 1].when).count();
    if (followed.from_track) {
      legs.push_back({reference::HaversineM(fixes[i - 1].at, fixes[i].at) / 1000.0, hours});
    } else if (auto d = net.DistanceAlongAxis(fixes[i - 1].at, fixes[i].at)) {
      legs.push_back({d->distance_km, hours});
    }
  }
  return legs;
}

// Distances along the route: from the last recorded position when there is one (measured on the
// waterway axis to the next lock), else from the last passed lock's place on the route.
Response Progress(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string id = req.Param("id");
  auto voyage = CallersVoyage(ctx, id);
  auto net = deps.network->Current();
  auto states = LockStates(ctx.db(), ctx.OrgId(), *net, id);
  auto route = voyages::RouteOf(ctx.db(), ctx.OrgId(), id);
  std::optional<double> total = route ? route->distance_km : std::nullopt;

  const LockState* last_passed = nullptr;
  const LockState* next = nullptr;
  for (const auto& s : states) {
    if (s.passed_at) last_passed = &s, next = nullptr;
    else if (!next) next = &s;
  }
  std::optional<double> traveled, next_distance;
  if (last_passed) traveled = last_passed->planned.distance_from_start_km;
  if (next && traveled && next->planned.distance_from_start_km)
    next_distance = std::max(0.0, *next->planned.distance_from_start_km - *traveled);

  auto followed = FollowedPositions(ctx, deps, id);
  const auto& fixes = followed.fixes;
  auto legs = Legs(followed, *net);
  json::value last_lat = nullptr, last_lng = nullptr, last_at = nullptr;
  if (!fixes.empty()) {
    const auto& last = fixes.back();
    last_lat = last.at.lat;
    last_lng = last.at.lon;
    last_at = FormatIso(last.when);
    if (next && next->reference && next->planned.distance_from_start_km)
      if (auto d = net->DistanceAlongAxis(last.at, next->reference->position)) {
        next_distance = d->distance_km;
        traveled = std::max(traveled.value_or(0), *next->planned.distance_from_start_km - d->distance_km);
      }
  }
  if (!traveled && voyage["status"].AsString() != "planned") traveled = 0;
  std::optional<double> remaining;
  if (total && traveled) remaining = std::max(0.0, *total - *traveled);
  if (voyage["status"].AsString() == "completed") traveled = total, remaining = 0.0, next = nullptr, next_distance.reset();

  json::object speed{{"avg_kmh", nullptr}, {"max_kmh", nullptr}};
  json::value navigated = nullptr;
  std::optional<double> avg_kmh;
  if (!legs.empty()) {
    auto s = TrackSpeeds(legs);
    avg_kmh = s.avg_kmh;
    speed = {{"avg_kmh", Rounded(s.avg_kmh)}, {"max_kmh", Rounded(s.max_kmh)}};
    navigated = std::round(s.navigated_km * 100) / 100;
  }
  int passed = 0;
  for (const auto& st : states) passed += st.passed_at.has_value();
  std::optional<double> percentage;
  if (total && *total > 0 && traveled) percentage = std::clamp(*traveled / *total * 100, 0.0, 100.0);
  // At the mean speed under way so far, once there is one and something remains.
  json::value eta = nullptr;
  if (remaining && *remaining > 0 && avg_kmh && *avg_kmh > 1 && voyage["status"].AsString() == "in_progress")
    eta = FormatIso(Now() + std::chrono::milliseconds(static_cast<std::int64_t>(*remaining / *avg_kmh * 3'600'000)));
  std::optional<double> speed_ms;
  if (followed.speed_knots) speed_ms = *followed.speed_knots * 0.514444;
  return Response::Json(
      {{"progress",
        {{"distance_traveled_km", Rounded(traveled)},
         {"distance_remaining_km", Rounded(remaining)},
         {"next_lock_name", next ? json::value(next->planned.name) : json::value(nullptr)},
         {"last_latitude", last_lat},
         {"last_longitude", last_lng},
         {"last_position_at", last_at},
         {"last_speed_ms", Rounded(speed_ms)},
         {"progress_percentage", Rounded(percentage)},
         {"locks_passed", passed},
         {"total_locks", static_cast<int>(states.size())},
         {"estimated_arrival_at", eta}}},
       {"boat_heading_deg", Opt(followed.heading_deg)},
       {"speed", std::move(speed)},
       {"next_lock_distance_km", Rounded(next_distance)},
       {"navigated_km", navigated}});
}

json::value Member(const json::value& v, const char* key) {
  const auto* o = v.if_object();
  const auto* m = o ? o->if_contains(key) : nullptr;
  return m ? *m : json::value(nullptr);
}

Response RouteCheck(Request& req, Context& ctx, const JournalDeps&) {
  const std::string id = req.Param("id");
  CallersVoyage(ctx, id);
  auto route = voyages::RouteOf(ctx.db(), ctx.OrgId(), id);
  if (!route) return Response::Json({{"checked", false}, {"ok", false}, {"engine", nullptr}, {"route", nullptr},
                                     {"dimensions", nullptr}, {"error_message", nullptr}});
  auto boat = route->boat_dimensions;
  return Response::Json({{"checked", true},
                         {"ok", route->ok},
                         {"engine", route->engine},
                         {"route", {{"distance_km", Opt(route->distance_km)}, {"locks_count", route->locks_count}}},
                         {"dimensions",
                          {{"length_m", Member(boat, "length_m")}, {"beam_m", Member(boat, "beam_m")},
                           {"draft_m", Member(boat, "draught_m")}}},
                         {"error_message", route->error_message.empty() ? json::value(nullptr) : json::value(route->error_message)}});
}

// The boat's air draught a and its maximum m for this voyage, in centimetres. a is the voyage's
// own (else the one the route was computed with, from the boat's height above the keel less its
// draught); m is the boat's height above the keel less the voyage's draught (else the boat's
// largest), higher than a when the voyage's air draught is a lowered wheelhouse or mast.
struct AirDraughts {
  std::optional<int> a, m;
};
AirDraughts VoyageAirDraughts(Context& ctx, const db::Row& voyage, const std::optional<voyages::RouteView>& route) {
  AirDraughts out;
  if (!voyage["air_draught_cm"].IsNull()) out.a = static_cast<int>(voyage["air_draught_cm"].AsInt());
  else if (route)
    if (auto used = Member(route->boat_dimensions, "air_draught_m"); used.is_number())
      out.a = static_cast<int>(std::lround(used.to_number<double>() * 100));
  auto dims = fleet::FindBoatDimensions(ctx.db(), ctx.OrgId(), voyage["boat_id"].AsString());
  if (dims && dims->height_above_keel_cm) {
    double draught = !voyage["draught_actual_m"].IsNull() ? voyage["draught_actual_m"].AsDouble() : dims->draught_max_m.value_or(0);
    out.m = static_cast<int>(std::lround(*dims->height_above_keel_cm - draught * 100));
  }
  return out;
}

json::value OptInt(const std::optional<int>& v) { return v ? json::value(*v) : json::value(nullptr); }

// The lowest fixed bridge of the computed route against the boat's air draughts (above), with
// the reference's verdict: "unknown" without a; "blocked" under a; "lower" under m; "tight" with
// under 30 cm to spare over the height that must pass; else "ok". The margin is that spare
// height. The air draughts are answered too, for the chart's verdicts on every bridge in sight.
Response NextBridge(Request& req, Context& ctx, const JournalDeps&) {
  const std::string id = req.Param("id");
  auto voyage = CallersVoyage(ctx, id);
  auto route = voyages::RouteOf(ctx.db(), ctx.OrgId(), id);
  const auto [a, m] = VoyageAirDraughts(ctx, voyage, route);
  json::object answer{{"lowest_bridge", nullptr}, {"air_draught_cm", OptInt(a)}, {"air_draught_max_cm", OptInt(m)}};
  json::value lowest = route ? Member(route->route, "lowest_bridge") : json::value(nullptr);
  auto clearance = Member(lowest, "clearance_cm");
  if (lowest.is_null() || !clearance.is_number()) return Response::Json(answer);
  int c = static_cast<int>(clearance.to_number<double>());
  auto verdict = reference::BridgeVerdict(c, a, m);
  json::value margin = nullptr;
  if (a) margin = c - (m && *m > *a && verdict != "lower" && verdict != "blocked" ? *m : *a);
  answer["lowest_bridge"] = {{"name", Member(lowest, "name")}, {"clearance_cm", c}, {"margin_cm", margin}, {"verdict", verdict}};
  return Response::Json(answer);
}

json::value GateToJson(const std::optional<reference::LonLat>& p) {
  return p ? json::value{{"lat", p->lat}, {"lng", p->lon}} : json::value(nullptr);
}

// The gates of the voyage's planned locks, in route order, where the lock reference knows them.
Response LockGates(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string id = req.Param("id");
  CallersVoyage(ctx, id);
  auto net = deps.network->Current();
  json::array data;
  for (const auto& s : LockStates(ctx.db(), ctx.OrgId(), *net, id)) {
    const bool known = s.reference && s.reference->gate_a && s.reference->gate_b;
    data.push_back({{"name", s.planned.name},
                    {"has_gates", known},
                    {"gate_a", known ? GateToJson(s.reference->gate_a) : json::value(nullptr)},
                    {"gate_b", known ? GateToJson(s.reference->gate_b) : json::value(nullptr)}});
  }
  return Response::Json({{"data", std::move(data)}});
}

}  // namespace

void RegisterProgressHandlers(http::Router& router, const JournalDeps& deps) {
  const std::string base = "/api/voyages/{id}/";
  router.Add({"GET", base + "lock-progress", http::Auth::kMember, "voyage:view", Bind(deps, LockProgress)});
  router.Add({"GET", base + "progress", http::Auth::kMember, "voyage:view", Bind(deps, Progress)});
  router.Add({"GET", base + "route-check", http::Auth::kMember, "voyage:view", Bind(deps, RouteCheck)});
  router.Add({"GET", base + "next-bridge", http::Auth::kMember, "voyage:view", Bind(deps, NextBridge)});
  router.Add({"GET", base + "lock-gates", http::Auth::kMember, "voyage:view", Bind(deps, LockGates)});
}

}  // namespace halovarde::journal
