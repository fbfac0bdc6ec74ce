#include "voyages/itinerary.h"

#include <boost/json.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <set>

#include "core/capabilities.h"
#include "core/clock.h"
#include "core/jobs/job_runner.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "reference/reference_routes.h"
#include "reference/reference_service.h"
#include "reference/text.h"
#include "voyages/ordering.h"
#include "voyages/providers.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

std::optional<double> Opt(const db::Value& v) {
  if (v.IsNull()) return std::nullopt;
  return v.AsDouble();
}

reference::Waypoint PortWaypoint(const std::string& code, const std::string& name) {
  reference::Waypoint w;
  w.place = code.empty() ? name : code;
  w.label = name.empty() ? code : name;
  return w;
}

// What the route depends on, read at one itinerary version.
struct PlanInput {
  std::int64_t version = 0;
  bool plannable = false;     // a voyage with both ports
  std::string not_plannable;  // why not (French), empty for a pusher's day
  reference::RouteRequest request;
  std::optional<SystemTime> departure;
  json::object boat_used;
};

PlanInput ReadPlanInput(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  auto rows = conn.Query(
      "SELECT v.kind, v.departure_port, v.arrival_port, v.departure_place_code, v.arrival_place_code, "
      "v.departure_planned_at, v.departure_actual_at, v.draught_actual_m, v.air_draught_cm, v.itinerary_version, "
      "b.id AS boat_found, b.length_overall, b.beam_overall, b.draft_max, b.height_above_keel_cm "
      "FROM voyages v LEFT JOIN boats b ON b.id = v.boat_id AND b.organization_id = v.organization_id "
      "WHERE v.id = ? AND v.organization_id = ?",
      {voyage_id, org});
  if (rows.empty()) throw ApiError::NotFound();
  const auto& r = rows.rows[0];
  PlanInput in;
  in.version = r["itinerary_version"].AsInt();
  std::string dep = r["departure_port"].AsString(), arr = r["arrival_port"].AsString();
  std::string dep_code = r["departure_place_code"].AsString(), arr_code = r["arrival_place_code"].AsString();
  if (r["kind"].AsString() == "day") return in;
  if ((dep.empty() && dep_code.empty()) || (arr.empty() && arr_code.empty())) {
    in.not_plannable = "Itinéraire non calculé : les ports de départ et d'arrivée sont nécessaires.";
    return in;
  }
  if (r["boat_found"].IsNull()) {
    in.not_plannable = "Itinéraire non calculé : le bateau du voyage est introuvable.";
    return in;
  }
  in.plannable = true;
  auto& boat = in.request.boat;
  boat.length_m = Opt(r["length_overall"]);
  boat.beam_m = Opt(r["beam_overall"]);
  boat.draught_m = r["draught_actual_m"].IsNull() ? Opt(r["draft_max"]) : Opt(r["draught_actual_m"]);
  if (!r["air_draught_cm"].IsNull()) boat.air_draught_m = r["air_draught_cm"].AsDouble() / 100.0;
  else if (!r["height_above_keel_cm"].IsNull() && boat.draught_m)
    boat.air_draught_m = std::max(0.0, r["height_above_keel_cm"].AsDouble() / 100.0 - *boat.draught_m);
  auto opt_json = [](const std::optional<double>& d) { return d ? json::value(*d) : json::value(nullptr); };
  in.boat_used = {{"length_m", opt_json(boat.length_m)},
                  {"beam_m", opt_json(boat.beam_m)},
                  {"draught_m", opt_json(boat.draught_m)},
                  {"air_draught_m", opt_json(boat.air_draught_m)}};
  in.request.waypoints.push_back(PortWaypoint(dep_code, dep));
  for (const auto& s : conn.Query("SELECT port, euris_isrs FROM voyage_stops WHERE voyage_id = ? ORDER BY sequence, id",
                                  {voyage_id})
                           .rows)
    in.request.waypoints.push_back(PortWaypoint(s["euris_isrs"].AsString(), s["port"].AsString()));
  in.request.waypoints.push_back(PortWaypoint(arr_code, arr));
  auto when = r["departure_actual_at"].IsNull() ? r["departure_planned_at"] : r["departure_actual_at"];
  if (!when.IsNull()) in.departure = ParseIso(when.AsString());
  return in;
}

struct Plan {
  PlanInput input;
  reference::RouteResult route;
};

Plan MakePlan(db::Connection& conn, reference::NetworkHolder& network, const std::string& org,
              const std::string& voyage_id, const std::string& via, int via_leg) {
  Plan p{ReadPlanInput(conn, org, voyage_id), {}};
  if (!p.input.plannable) return p;
  if (!via.empty()) {
    reference::Waypoint w;
    w.place = via;
    auto& wps = p.input.request.waypoints;
    int at = std::clamp(via_leg + 1, 1, static_cast<int>(wps.size()) - 1);
    wps.insert(wps.begin() + at, w);
  }
  p.route = network.FreshPlanner(conn)->Plan(p.input.request);
  return p;
}

ItineraryOutcome Store(db::Connection& conn, const std::string& org, const std::string& voyage_id, const Plan& p) {
  ItineraryOutcome out;
  std::string now = NowIso();
  conn.Query("DELETE FROM planned_locks WHERE voyage_id = ?", {voyage_id});
  conn.Query("DELETE FROM voyage_routes WHERE voyage_id = ?", {voyage_id});
  std::string status = "none";
  if (!p.input.plannable) {
    out.ok = p.input.not_plannable.empty();
    out.error_message = p.input.not_plannable;
    status = out.ok ? "none" : "failed";
  } else {
    const auto& route = p.route;
    out.ok = route.ok;
    out.error_message = route.ok ? "" : route.error_message;
    status = route.ok ? "ready" : "failed";
    for (const auto& lock : route.locks) {
      db::Value eta;
      if (p.input.departure)
        eta = FormatIso(*p.input.departure +
                        std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(lock.eta_minutes * 60000))));
      conn.Query(
          "INSERT INTO planned_locks (id, organization_id, voyage_id, sequence_order, lock_name, waterway, lock_isrs, "
          "lock_ref_id, eta_planned, source, segment_index, distance_from_start_km, created_at, updated_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'computed', ?, ?, ?, ?)",
          {NewUuid(), org, voyage_id, lock.sequence, lock.name, lock.waterway_name, lock.isrs, lock.lock_id, eta,
           lock.segment_index, lock.distance_from_start_km, now, now});
      ++out.inserted_count;
    }
    conn.Query(
        "INSERT INTO voyage_routes (voyage_id, organization_id, engine, ok, error_message, distance_km, "
        "duration_minutes, locks_count, boat_dimensions, route, computed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {voyage_id, org, route.engine, route.ok, route.ok ? db::Value() : db::Value(route.error_message),
         route.distance_km, route.duration_minutes, static_cast<std::int64_t>(route.locks.size()),
         json::serialize(p.input.boat_used), json::serialize(reference::RouteToJson(route)), now});
  }
  conn.Query(
      "UPDATE voyages SET itinerary_computed_version = ?, itinerary_status = ?, itinerary_error = ? "
      "WHERE id = ?",
      {p.input.version, status, out.error_message.empty() ? db::Value() : db::Value(out.error_message), voyage_id});
  return out;
}

}  // namespace

ItineraryOutcome RecomputeItinerary(db::Connection& conn, reference::NetworkHolder& network, const std::string& org,
                                    const std::string& voyage_id, const std::string& via, int via_leg) {
  return Store(conn, org, voyage_id, MakePlan(conn, network, org, voyage_id, via, via_leg));
}

void MarkItineraryStale(Context& ctx, ItineraryQueue& queue, const std::string& voyage_id) {
  ctx.db().Query(
      "UPDATE voyages SET itinerary_version = itinerary_version + 1, itinerary_status = 'pending' "
      "WHERE id = ? AND organization_id = ?",
      {voyage_id, ctx.OrgId()});
  queue.Request(ctx, voyage_id);
}

namespace {

constexpr const char* kItineraryJob = "voyage.itinerary";

// Plans outside the write transaction, then stores only when no change came meanwhile.
// Returns whether a new itinerary was stored.
bool RunItineraryJob(db::Database& database, reference::NetworkHolder& network, const std::string& org,
                     const std::string& voyage_id) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto conn = database.Acquire();
    auto state = conn->Query(
        "SELECT itinerary_version, itinerary_computed_version FROM voyages WHERE id = ? AND organization_id = ?",
        {voyage_id, org});
    if (state.empty()) return false;  // discarded meanwhile
    if (state.rows[0]["itinerary_version"].AsInt() <= state.rows[0]["itinerary_computed_version"].AsInt()) return false;
    Plan plan = MakePlan(*conn, network, org, voyage_id, "", -1);
    db::Transaction tx(*conn, true);
    auto now = conn->Query("SELECT itinerary_version FROM voyages WHERE id = ?", {voyage_id});
    if (now.empty()) return false;
    if (now.rows[0]["itinerary_version"].AsInt() != plan.input.version) continue;  // changed meanwhile: plan again
    Store(*conn, org, voyage_id, plan);
    tx.Commit();
    return true;
  }
  throw std::runtime_error("the voyage kept changing while its itinerary was planned");
}

}  // namespace

JobItineraryQueue::JobItineraryQueue(Services& services, reference::NetworkHolder& network) : services_(services) {
  auto& hub = services_.hub;
  services_.capabilities->Jobs().Register(
      {.kind = kItineraryJob,
       .run =
           [&hub, &network](const jobs::Job& job, db::Database& database) {
             auto payload = json::parse(job.payload).as_object();
             std::string voyage_id(payload.at("voyage_id").as_string());
             if (RunItineraryJob(database, network, job.organization_id, voyage_id))
               hub.Publish({job.organization_id, std::nullopt,
                            {{"type", "voyage_changed"}, {"voyage_id", voyage_id}, {"change", "itinerary"}}});
           },
       .backoff = {std::chrono::seconds(5), std::chrono::seconds(30), std::chrono::minutes(2)},
       .max_attempts = 4});
}

void JobItineraryQueue::Request(Context& ctx, const std::string& voyage_id) {
  jobs::Enqueue(ctx.db(), {.kind = kItineraryJob,
                           .payload = json::serialize(json::object{{"voyage_id", voyage_id}}),
                           .organization_id = ctx.OrgId()});
  services_.capabilities->Jobs().Wake();
}

namespace {

json::object PlannedLockToJson(const db::Row& r) {
  return {{"id", r["id"].ToJson()},
          {"sequence_order", r["sequence_order"].ToJson()},
          {"lock_name", r["lock_name"].ToJson()},
          {"waterway", r["waterway"].ToJson()},
          {"lock_isrs", r["lock_isrs"].ToJson()},
          {"lock_ref_id", r["lock_ref_id"].ToJson()},
          {"eta_planned", r["eta_planned"].ToJson()},
          {"source", r["source"].ToJson()},
          {"segment_index", r["segment_index"].ToJson()},
          {"distance_from_start_km", r["distance_from_start_km"].ToJson()}};
}

db::Result PlannedLocks(Context& ctx, const std::string& voyage_id) {
  return ctx.db().Query("SELECT * FROM planned_locks WHERE voyage_id = ? AND organization_id = ? ORDER BY sequence_order, id",
                        {voyage_id, ctx.OrgId()});
}

std::string TextParam(const json::object& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->value().is_string() ? std::string(it->value().as_string()) : "";
}

// The reference lock named by an ISRS code or id, or 422 on `field`.
const reference::Lock& ReferenceLock(const reference::Network& net, const std::string& code, const char* field) {
  const auto* lock = code.empty() ? nullptr : net.FindLock(code);
  if (!lock) {
    http::FieldErrors errors;
    errors.Add(field, "Écluse inconnue du référentiel.");
    errors.ThrowIfAny();
  }
  return *lock;
}

std::string WaterwayName(const reference::Network& net, const std::string& waterway_id) {
  int w = net.WaterwayIndex(waterway_id);
  return w < 0 ? waterway_id : net.dataset().waterways[w].name;
}

// The reference lock a planned lock stands for (by id, else by code), or nothing (typed by hand).
const reference::Lock* ReferenceLockOf(const reference::Network& net, const db::Row& planned) {
  auto id = planned["lock_ref_id"].AsString();
  return net.FindLock(id.empty() ? planned["lock_isrs"].AsString() : id);
}

db::Row PlannedLockByIsrs(Context& ctx, const std::string& voyage_id, const std::string& isrs) {
  auto rows = ctx.db().Query(
      "SELECT * FROM planned_locks WHERE voyage_id = ? AND organization_id = ? AND lock_isrs = ? ORDER BY sequence_order",
      {voyage_id, ctx.OrgId(), isrs});
  if (rows.empty() || isrs.empty())
    throw ApiError(404, "PLANNED_LOCK_NOT_FOUND", "Cette écluse ne fait pas partie de l'itinéraire du voyage.");
  return rows.rows[0];
}

// The reference locks the voyage's itinerary passes, by id and by code (hand-typed locks have neither).
class PlannedLockSet {
 public:
  PlannedLockSet(Context& ctx, const std::string& voyage_id) {
    for (const auto& r : ctx.db()
                             .Query("SELECT lock_ref_id, lock_isrs FROM planned_locks WHERE voyage_id = ? AND organization_id = ?",
                                    {voyage_id, ctx.OrgId()})
                             .rows)
      for (const char* column : {"lock_ref_id", "lock_isrs"})
        if (auto key = r[column].AsString(); !key.empty()) keys_.insert(std::move(key));
  }
  bool Passes(const reference::Lock& lock) const {
    return keys_.count(lock.id) > 0 || (!lock.isrs.empty() && keys_.count(lock.isrs) > 0);
  }

 private:
  std::set<std::string> keys_;
};

// Puts `with` in the place of a planned lock. A lock the itinerary already passes is refused:
// the plan would pass it twice.
void Swap(Context& ctx, const reference::Network& net, const db::Row& planned, const reference::Lock& with) {
  if (PlannedLockSet(ctx, planned["voyage_id"].AsString()).Passes(with)) {
    http::FieldErrors errors;
    errors.Add("withIsrs", "Cette écluse figure déjà dans l'itinéraire du voyage.");
    errors.ThrowIfAny();
  }
  ctx.db().Query(
      "UPDATE planned_locks SET lock_name = ?, waterway = ?, lock_isrs = ?, lock_ref_id = ?, source = 'manual_edit', "
      "updated_at = ? WHERE id = ?",
      {with.name, WaterwayName(net, with.waterway_id), with.isrs, with.id, NowIso(), planned["id"].AsString()});
}

Response ListPlannedLocks(Request& req, Context& ctx) {
  auto voyage = LoadVoyage(ctx, req.Param("id"));
  json::array data;
  for (const auto& r : PlannedLocks(ctx, req.Param("id")).rows) data.push_back(PlannedLockToJson(r));
  json::object itinerary{{"status", voyage["itinerary_status"].ToJson()},
                         {"error_message", voyage["itinerary_error"].ToJson()}};
  auto route = ctx.db().Query("SELECT engine, distance_km, duration_minutes, computed_at FROM voyage_routes WHERE voyage_id = ?",
                              {req.Param("id")});
  if (!route.empty())
    for (const char* k : {"engine", "distance_km", "duration_minutes", "computed_at"}) itinerary[k] = route.rows[0][k].ToJson();
  return Response::Json({{"data", std::move(data)}, {"itinerary", std::move(itinerary)}});
}

void Renumber(Context& ctx, const std::string& voyage_id) {
  int n = 0;
  for (const auto& r : PlannedLocks(ctx, voyage_id).rows)
    ctx.db().Query("UPDATE planned_locks SET sequence_order = ? WHERE id = ?", {++n, r["id"].AsString()});
}

// Monday 0 … Sunday 6 of a UTC instant.
int Weekday(SystemTime t) {
  auto days = std::chrono::floor<std::chrono::days>(t).time_since_epoch().count();
  return static_cast<int>(((days + 3) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
}

// The days of "Mo-Sa", "Mo,We,Fr" or "Su" as a mask; 0 when unreadable.
unsigned DayMask(std::string_view days) {
  static const std::vector<std::string_view> kDays = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
  auto index = [&](std::string_view d) {
    auto it = std::find(kDays.begin(), kDays.end(), d);
    return it == kDays.end() ? -1 : static_cast<int>(it - kDays.begin());
  };
  unsigned mask = 0;
  while (!days.empty()) {
    auto comma = days.find(',');
    auto part = days.substr(0, comma);
    days = comma == std::string_view::npos ? std::string_view() : days.substr(comma + 1);
    auto dash = part.find('-');
    int from = index(part.substr(0, dash)), to = dash == std::string_view::npos ? from : index(part.substr(dash + 1));
    if (from < 0 || to < 0) return 0;
    for (int d = from;; d = (d + 1) % 7) {
      mask |= 1u << d;
      if (d == to) break;
    }
  }
  return mask;
}

// Opening hours of a reference lock on the day of `when`, from its pattern ("24/7",
// "Mo-Sa 07:00-18:00", rules joined by ";"); nothing when the lock has no readable pattern.
}  // namespace

std::optional<json::object> LockHoursOnDay(const std::string& pattern, SystemTime when) {
  if (pattern.empty()) return std::nullopt;
  json::object hours{{"is_24h", false}, {"closed", false}, {"open_from", nullptr}, {"open_to", nullptr},
                     {"windows", json::array()}};
  if (pattern == "24/7") {
    hours["is_24h"] = true;
    return hours;
  }
  int day = Weekday(when);
  bool readable = false;
  std::string_view rules = pattern;
  while (!rules.empty()) {
    auto semi = rules.find(';');
    std::string_view rule = rules.substr(0, semi);
    rules = semi == std::string_view::npos ? std::string_view() : rules.substr(semi + 1);
    while (!rule.empty() && rule.front() == ' ') rule.remove_prefix(1);
    auto space = rule.find(' ');
    if (space == std::string_view::npos) continue;
    unsigned mask = DayMask(rule.substr(0, space));
    std::string_view range = rule.substr(space + 1);
    auto dash = range.find('-');
    if (!mask || dash == std::string_view::npos) continue;
    readable = true;
    if (!(mask & (1u << day))) continue;
    std::string from(range.substr(0, dash)), to(range.substr(dash + 1));
    hours["windows"].as_array().push_back({{"start", from}, {"end", to}, {"status", "navigation"}});
    if (hours["open_from"].is_null()) hours["open_from"] = from;
    hours["open_to"] = to;
  }
  if (!readable) return std::nullopt;
  hours["closed"] = hours["windows"].as_array().empty();
  return hours;
}

namespace {

std::optional<json::object> LockHoursFor(const reference::Lock* lock, SystemTime when) {
  return lock ? LockHoursOnDay(lock->hours_pattern, when) : std::nullopt;
}

}  // namespace

void RegisterItineraryRoutes(http::Router& router, std::shared_ptr<ItineraryQueue> queue, VoyagePorts ports) {
  const std::string base = "/api/voyages/{id}";
  router.Add({"GET", base + "/planned-locks", http::Auth::kMember, "voyage:view", ListPlannedLocks});

  router.Add({"POST", base + "/planned-locks/recalculate", http::Auth::kMember, "voyage_planned_lock:manage",
              [ports](Request& req, Context& ctx) {
                auto voyage = LoadVoyage(ctx, req.Param("id"));
                RequireOpen(voyage);
                ctx.db().Query("UPDATE voyages SET itinerary_version = itinerary_version + 1 WHERE id = ?", {req.Param("id")});
                auto out = RecomputeItinerary(ctx.db(), ports.network, ctx.OrgId(), req.Param("id"));
                PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
                return Response::Json({{"ok", out.ok},
                                       {"inserted_count", out.inserted_count},
                                       {"error_message", out.error_message.empty() ? json::value(nullptr)
                                                                                   : json::value(out.error_message)}});
              }});

  router.Add({"POST", base + "/planned-locks", http::Auth::kMember, "voyage_planned_lock:manage",
              [ports](Request& req, Context& ctx) {
                auto voyage = LoadVoyage(ctx, req.Param("id"));
                RequireOpen(voyage);
                auto body = req.Json();
                std::string isrs = TextParam(body, "lock_isrs"), name = TextParam(body, "lock_name");
                std::string waterway = TextParam(body, "waterway");
                db::Value ref_id;
                if (!isrs.empty()) {
                  auto net = ports.network.Current();
                  const auto& lock = ReferenceLock(*net, isrs, "lock_isrs");
                  ref_id = lock.id;
                  isrs = lock.isrs;
                  if (name.empty()) name = lock.name;
                  if (waterway.empty()) waterway = WaterwayName(*net, lock.waterway_id);
                }
                if (name.find_first_not_of(' ') == std::string::npos || name.size() > 200) {
                  http::FieldErrors errors;
                  errors.Add("lock_name", "Le nom de l'écluse est obligatoire.");
                  errors.ThrowIfAny();
                }
                auto next = ctx.db().Query("SELECT COALESCE(MAX(sequence_order), 0) + 1 AS n FROM planned_locks WHERE voyage_id = ?",
                                           {req.Param("id")});
                std::string id = NewUuid(), now = NowIso();
                ctx.db().Query(
                    "INSERT INTO planned_locks (id, organization_id, voyage_id, sequence_order, lock_name, waterway, "
                    "lock_isrs, lock_ref_id, source, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'manual_add', ?, ?)",
                    {id, ctx.OrgId(), req.Param("id"), next.rows[0]["n"].AsInt(), name,
                     waterway.empty() ? db::Value() : db::Value(waterway), isrs, ref_id, now, now});
                PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
                auto row = ctx.db().Query("SELECT * FROM planned_locks WHERE id = ?", {id});
                return Response::Json(PlannedLockToJson(row.rows[0]), 201);
              }});

  router.Add({"PUT", base + "/planned-locks/reorder", http::Auth::kMember, "voyage_planned_lock:manage",
              [ports](Request& req, Context& ctx) {
                auto voyage = LoadVoyage(ctx, req.Param("id"));
                RequireOpen(voyage);
                ApplyOrder(ctx, OrderedTable::kPlannedLocks, req.Param("id"), req.Json(), "ordered_ids");
                PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
                return Response::NoContent();
              }});

  router.Add({"PATCH", base + "/planned-locks/{lockId}", http::Auth::kMember, "voyage_planned_lock:manage",
              [ports](Request& req, Context& ctx) {
                auto voyage = LoadVoyage(ctx, req.Param("id"));
                RequireOpen(voyage);
                auto body = req.Json();
                auto rows = ctx.db().Query("SELECT * FROM planned_locks WHERE id = ? AND voyage_id = ? AND organization_id = ?",
                                           {req.Param("lockId"), req.Param("id"), ctx.OrgId()});
                if (rows.empty()) throw ApiError::NotFound();
                const auto& cur = rows.rows[0];
                std::string name = body.contains("lock_name") ? TextParam(body, "lock_name") : cur["lock_name"].AsString();
                db::Value waterway = body.contains("waterway") ? db::Value::FromJson(body.at("waterway")) : cur["waterway"];
                db::Value eta = cur["eta_planned"];
                http::FieldErrors errors;
                if (name.find_first_not_of(' ') == std::string::npos) errors.Add("lock_name", "Le nom de l'écluse est obligatoire.");
                if (body.contains("eta_planned")) {
                  resource::Field f{.name = "eta_planned", .type = resource::FieldType::kTimestamp};
                  eta = body.at("eta_planned").is_null() ? db::Value() : resource::ConvertField(f, body.at("eta_planned"), errors).value_or(db::Value());
                }
                errors.ThrowIfAny();
                ctx.db().Query("UPDATE planned_locks SET lock_name = ?, waterway = ?, eta_planned = ?, source = 'manual_edit', "
                               "updated_at = ? WHERE id = ?",
                               {name, waterway, eta, NowIso(), req.Param("lockId")});
                PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
                return Response::Json(PlannedLockToJson(ctx.db().Query("SELECT * FROM planned_locks WHERE id = ?", {req.Param("lockId")}).rows[0]));
              }});

  router.Add({"DELETE", base + "/planned-locks/{lockId}", http::Auth::kMember, "voyage_planned_lock:manage",
              [ports](Request& req, Context& ctx) {
                auto voyage = LoadVoyage(ctx, req.Param("id"));
                RequireOpen(voyage);
                auto res = ctx.db().Query("DELETE FROM planned_locks WHERE id = ? AND voyage_id = ? AND organization_id = ?",
                                          {req.Param("lockId"), req.Param("id"), ctx.OrgId()});
                if (res.affected == 0) throw ApiError::NotFound();
                Renumber(ctx, req.Param("id"));
                PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
                return Response::NoContent();
              }});

  router.Add({"GET", base + "/lock-alternatives", http::Auth::kMember, "voyage:view", [ports](Request& req, Context& ctx) {
                LoadVoyage(ctx, req.Param("id"));
                auto net = ports.network.Current();
                std::string isrs = req.QueryParam("isrs").value_or("");
                int lock = isrs.empty() ? -1 : net->LockIndex(isrs);
                json::array data;
                if (lock >= 0) {
                  std::string q = reference::FoldForSearch(req.QueryParam("q").value_or(""));
                  PlannedLockSet planned(ctx, req.Param("id"));
                  for (const auto& alt : net->LockAlternatives(lock, 50'000, q, 20)) {
                    const auto& l = net->dataset().locks[alt.lock];
                    if (planned.Passes(l)) continue;  // already on the way
                    data.push_back({{"isrs_code", l.isrs.empty() ? json::value(nullptr) : json::value(l.isrs)},
                                    {"lock_id", l.id},
                                    {"name", l.name},
                                    {"waterway", WaterwayName(*net, l.waterway_id)},
                                    {"distance_m", std::round(alt.distance_m)}});
                  }
                }
                return Response::Json({{"data", std::move(data)}});
              }});

  router.Add({"POST", base + "/swap-lock", http::Auth::kMember, "voyage:update", [ports](Request& req, Context& ctx) {
                auto voyage = LoadVoyage(ctx, req.Param("id"));
                RequireOpen(voyage);
                auto body = req.Json();
                auto net = ports.network.Current();
                const auto& with = ReferenceLock(*net, TextParam(body, "withIsrs"), "withIsrs");
                Swap(ctx, *net, PlannedLockByIsrs(ctx, req.Param("id"), TextParam(body, "replaceIsrs")), with);
                PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
                return Response::NoContent();
              }});

  router.Add({"POST", base + "/replan", http::Auth::kMember, "voyage:update", [ports](Request& req, Context& ctx) {
                auto voyage = LoadVoyage(ctx, req.Param("id"));
                RequireOpen(voyage);
                auto body = req.Json();
                auto net = ports.network.Current();
                const auto& with = ReferenceLock(*net, TextParam(body, "withIsrs"), "withIsrs");
                auto planned = PlannedLockByIsrs(ctx, req.Param("id"), TextParam(body, "replaceIsrs"));
                int leg = planned["segment_index"].IsNull() ? 0 : static_cast<int>(planned["segment_index"].AsInt());
                // Plan through the new lock; keep the plan only when it passes there instead of the
                // replaced lock (a route that still passes the replaced one replaces nothing).
                Plan plan = MakePlan(ctx.db(), ports.network, ctx.OrgId(), req.Param("id"), with.isrs.empty() ? with.id : with.isrs, leg);
                const auto* replaced = ReferenceLockOf(*net, planned);
                auto passes = [&](const reference::Lock* lock) {
                  return lock && std::any_of(plan.route.locks.begin(), plan.route.locks.end(),
                                             [&](const auto& l) { return l.lock_id == lock->id; });
                };
                bool through = plan.route.ok && passes(&with) && !passes(replaced);
                if (through) {
                  // The via point splits a leg: count legs as the voyage's own again.
                  for (auto& l : plan.route.locks)
                    if (l.segment_index > leg) --l.segment_index;
                  ctx.db().Query("UPDATE voyages SET itinerary_version = itinerary_version + 1 WHERE id = ?", {req.Param("id")});
                  plan.input.version += 1;
                  Store(ctx.db(), ctx.OrgId(), req.Param("id"), plan);
                } else {
                  Swap(ctx, *net, planned, with);
                }
                PublishVoyageChanged(ctx, req.Param("id"), "itinerary");
                return Response::Json({{"recalculated", through}, {"swapped", !through}});
              }});

  router.Add({"GET", base + "/hydrometeo", http::Auth::kMember, "voyage:view", [ports](Request& req, Context& ctx) {
                LoadVoyage(ctx, req.Param("id"));
                auto net = ports.network.Current();
                auto source = ports.providers.hydrometeo;
                json::array per_lock;
                for (const auto& r : PlannedLocks(ctx, req.Param("id")).rows) {
                  const auto* lock = ReferenceLockOf(*net, r);
                  const reference::GaugingStation* station = nullptr;
                  if (lock)
                    for (const auto& hit : net->NearestStations(lock->position, 1, 20'000))
                      station = &net->dataset().stations[hit.item];
                  auto measure = [&](const char* kind, const char* unit) {
                    json::object m{{"name", station ? json::value(station->name) : json::value(nullptr)},
                                   {"value", nullptr}, {"unit", unit}, {"measuredAt", nullptr},
                                   {"stale", false}, {"alarmStatus", nullptr}};
                    if (!source || !station || station->measures.find(kind) == std::string::npos) return m;
                    auto latest = source->Latest(*station, kind);
                    if (!latest) return m;
                    if (latest->value) m["value"] = *latest->value;
                    if (!latest->unit.empty()) m["unit"] = latest->unit;
                    if (!latest->measured_at.empty()) m["measuredAt"] = latest->measured_at;
                    m["stale"] = latest->stale;
                    if (latest->alarm_status) m["alarmStatus"] = *latest->alarm_status;
                    return m;
                  };
                  per_lock.push_back({{"sequence_order", r["sequence_order"].ToJson()},
                                      {"lock_name", r["lock_name"].ToJson()},
                                      {"level", measure("level", "m")},
                                      {"discharge", measure("discharge", "m3/s")}});
                }
                json::object out{{"perLock", std::move(per_lock)}, {"available", source != nullptr}};
                if (!source) out["message"] = "Aucune source de mesures hydrométriques n'est configurée : pas de données.";
                return Response::Json(std::move(out));
              }});

  router.Add({"GET", base + "/lock-hours", http::Auth::kMember, "voyage:view", [ports](Request& req, Context& ctx) {
                LoadVoyage(ctx, req.Param("id"));
                auto net = ports.network.Current();
                json::array per_lock;
                bool any = false;
                auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
                for (const auto& r : PlannedLocks(ctx, req.Param("id")).rows) {
                  const auto* lock = ReferenceLockOf(*net, r);
                  // The day the boat is expected there, else today.
                  auto eta = r["eta_planned"].IsNull() ? std::nullopt : ParseIso(r["eta_planned"].AsString());
                  auto hours = LockHoursFor(lock, eta.value_or(now));
                  any = any || hours.has_value();
                  per_lock.push_back({{"sequence_order", r["sequence_order"].ToJson()},
                                      {"lock_name", r["lock_name"].ToJson()},
                                      {"hours", hours ? json::value(std::move(*hours)) : json::value(nullptr)}});
                }
                json::object out{{"per_lock", std::move(per_lock)}, {"available", any}, {"source", any ? "reference" : ""}};
                if (!any) out["message"] = "Aucun horaire d'écluse connu pour cet itinéraire : pas de données.";
                return Response::Json(std::move(out));
              }});
  (void)queue;
}

}  // namespace halovarde::voyages
