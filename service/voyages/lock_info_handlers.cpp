// What a voyage's planned locks look like on the way: water levels and discharges at the
// nearest gauging station, and opening hours on the day the boat is expected there.
#include <boost/json.hpp>

#include <set>

#include "core/clock.h"
#include "voyages/handler_support.h"
#include "voyages/lock_hours.h"
#include "voyages/lock_replacement.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

// Both keys are strings taken by position, id first and then code; swapping them would compile and
// look locks up by the wrong key.
const reference::Lock* ReferenceLockOfRow(const reference::Network& net, const db::Row& planned) {
  return ReferenceLockOf(net, {planned["lock_ref_id"].AsString(), planned["lock_isrs"].AsString()});
}

// The station's latest `kind` measure as answered; nulls when there is none.
json::object Measure(HydrometeoSource* source, const reference::GaugingStation* station, const char* kind,
                     const char* unit) {
  // Starts from a full answer of nulls and overwrites only what is known, so callers get the same
  // keys whether the source, the station or the measure is lacking. `unit` starts as the caller's
  // and gives way to the source's own when that is not empty.
  json::object m{{"name", station ? json::value(station->name) : json::value(nullptr)},
                 {"value", nullptr}, {"unit", unit}, {"measuredAt", nullptr},
                 {"stale", false}, {"alarmStatus", nullptr}};
  // Tests the station's own list first, so the source is not asked for a kind the station does not
  // take.
  if (!source || !station || station->measures.find(kind) == std::string::npos) return m;
  auto latest = source->Latest(*station, kind);
  if (!latest) return m;
  if (latest->value) m["value"] = *latest->value;
  if (!latest->unit.empty()) m["unit"] = latest->unit;
  if (!latest->measured_at.empty()) m["measuredAt"] = latest->measured_at;
  m["stale"] = latest->stale;
  if (latest->alarm_status) m["alarmStatus"] = *latest->alarm_status;
  return m;
}

// A station's measure as the map draws it: where it is, and its category.
json::object StationOnMap(const reference::Network& net, HydrometeoSource* source,
                          const reference::GaugingStation& station, const char* kind, const char* unit) {
  // The position and category are added even when the measure is all nulls, so the gauge can still
  // be drawn.
  auto m = Measure(source, &station, kind, unit);
  auto fairway = net.WaterwayName(station.waterway_id);
  m["fairwayName"] = fairway.empty() ? json::value(nullptr) : json::value(fairway);
  m["lat"] = station.position.lat;
  m["lon"] = station.position.lon;
  m["category"] = kind;
  return m;
}

Response Hydrometeo(Request& req, Context& ctx, const HandlerDeps& deps) {
  LoadVoyage(ctx, req.Param("id"));
  // `lock` and `station` below point into this network, so `net` has to stay alive until the loop
  // is done.
  auto net = deps.network->Current();
  auto source = deps.hydrometeo();
  json::array per_lock, stations;
  std::set<std::string> listed;
  for (const auto& r : store::PlannedLocks(ctx.db(), ctx.OrgId(), req.Param("id"))) {
    const auto* lock = ReferenceLockOfRow(*net, r);
    // Stays null when the planned lock has no reference lock or no station is found for it. The
    // lock is still listed, with null values, so `perLock` has one entry per planned lock.
    const reference::GaugingStation* station = nullptr;
    if (lock)
      for (const auto& hit : net->NearestStations(lock->position, 1, 20'000)) station = &net->dataset().stations[hit.item];
    per_lock.push_back({{"sequence_order", r["sequence_order"].ToJson()},
                        {"lock_name", r["lock_name"].ToJson()},
                        {"level", Measure(source.get(), station, "level", "m")},
                        {"discharge", Measure(source.get(), station, "discharge", "m3/s")}});
    // The map's gauges: each station near the route once, one entry per measure it takes.
    if (station && listed.insert(station->id).second)
      for (auto [kind, unit] : {std::pair{"level", "m"}, std::pair{"discharge", "m3/s"}})
        if (station->measures.find(kind) != std::string::npos)
          stations.push_back(StationOnMap(*net, source.get(), *station, kind, unit));
  }
  // `available` tells whether a source exists, not whether it had values: with a source that
  // returns no measure it is true beside nulls. `stations` does not depend on the source, so it
  // can be filled while `available` is false.
  json::object out{{"perLock", std::move(per_lock)}, {"stations", std::move(stations)}, {"available", source != nullptr}};
  if (!source) out["message"] = "Aucune source de mesures hydrométriques n'est configurée : pas de données.";
  return Response::Json(std::move(out));
}

Response LockHours(Request& req, Context& ctx, const HandlerDeps& deps) {
  LoadVoyage(ctx, req.Param("id"));
  auto net = deps.network->Current();
  json::array per_lock;
  bool any = false;
  // Read once before the loop, so that all locks without an expected time are answered for the
  // same moment.
  auto now = Now();
  for (const auto& r : store::PlannedLocks(ctx.db(), ctx.OrgId(), req.Param("id"))) {
    const auto* lock = ReferenceLockOfRow(*net, r);
    // The day the boat is expected there, else today.
    auto eta = r["eta_planned"].IsNull() ? std::nullopt : ParseIso(r["eta_planned"].AsString());
    // The instant is passed in UTC and the day is chosen in the locks' local time: an ETA of 22:30
    // UTC on 30 June is 00:30 on 1 July there, so the hours of 1 July are given. Nothing here
    // means the hours are not known, which differs from an object whose `closed` is true.
    auto hours = lock ? LockHoursOnDay(lock->hours_pattern, eta.value_or(now)) : std::nullopt;
    // One lock with known hours is enough to make the whole answer available; the others keep a
    // null `hours`. A lock known to be closed counts as known.
    any = any || hours.has_value();
    per_lock.push_back({{"sequence_order", r["sequence_order"].ToJson()},
                        {"lock_name", r["lock_name"].ToJson()},
                        {"hours", hours ? json::value(std::move(*hours)) : json::value(nullptr)}});
  }
  json::object out{{"per_lock", std::move(per_lock)}, {"available", any}, {"source", any ? "reference" : ""}};
  if (!any) out["message"] = "Aucun horaire d'écluse connu pour cet itinéraire : pas de données.";
  return Response::Json(std::move(out));
}

}  // namespace

void RegisterLockInfoHandlers(http::Router& router, const HandlerDeps& deps) {
  // Both handlers read the voyage with Param("id"), so the placeholder in the two paths must keep
  // that name. WithDeps supplies the third argument of the handlers, which a route's own request
  // and context do not carry.
  router.Add({"GET", "/api/voyages/{id}/hydrometeo", http::Auth::kMember, "voyage:view", WithDeps(deps, Hydrometeo)});
  router.Add({"GET", "/api/voyages/{id}/lock-hours", http::Auth::kMember, "voyage:view", WithDeps(deps, LockHours)});
}

}  // namespace halovarde::voyages
