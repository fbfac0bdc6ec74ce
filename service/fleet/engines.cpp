#include "fleet/engines.h"

#include <boost/json.hpp>

#include <cmath>
#include <cstdio>

#include "core/clock.h"
#include "core/ids.h"
#include "core/resource/resource.h"
#include "fleet/boats.h"
#include "fleet/fields.h"
#include "fleet/providers.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;
using resource::Field;
using resource::FieldType;

namespace {

// Fields a replacement starts from when the form leaves them out.
const char* const kInheritedOnReplace[] = {"label", "is_propulsion", "tracks_hours", "brand", "model"};

// "1500.5", "1400": hours as the counter shows them, with at most one decimal.
std::string FormatHours(double h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", h);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

void ScopeEngines(const Request& req, std::string& where, db::Params& params) {
  ScopeToRouteBoat(req, where, params);
  auto archived = req.QueryParam("include_archived");
  if (!archived || (*archived != "true" && *archived != "1")) where += " AND archived_at IS NULL";
}

std::shared_ptr<const resource::Resource> EngineResource() {
  static const auto kResource = [] {
    auto r = std::make_shared<resource::Resource>();
    r->table = "boat_engines";
    r->path = "/api/engines";
    r->permissions = {"boat:view", "boat:update", "boat:update", "boat:update"};
    r->default_sort = "created_at";
    r->default_descending = false;
    auto computed = [](std::string name) { return Field{.name = std::move(name), .writable = false}; };
    auto power = [](std::string name, double max) { return NumberField(std::move(name), 0, max); };
    Field boat{.name = "boat_id", .required = true};
    boat.references = "boats";
    Field label = TextField("label", 100);
    label.required = true;
    r->fields = {boat, label, FlagField("is_propulsion", true), FlagField("tracks_hours", true), FlagField("is_main", false),
                 TextField("brand", 100), TextField("model", 100), power("power_hp", 50000), power("power_kw", 40000),
                 TextField("serial_number", 100), Field{.name = "commissioning_date", .type = FieldType::kDate},
                 TextField("notes", 2000), computed("replaces_engine_id"), computed("replaced_by_engine_id"),
                 computed("archived_at")};
    r->list_scope = ScopeEngines;
    return std::shared_ptr<const resource::Resource>(std::move(r));
  }();
  return kResource;
}

std::optional<db::Row> LastReadingAt(db::Connection& conn, const std::string& engine_id, const std::string& until) {
  auto rows = conn.Query(
      "SELECT hours, recorded_at FROM engine_readings WHERE engine_id = ? AND recorded_at <= ? "
      "ORDER BY recorded_at DESC, hours DESC LIMIT 1",
      {engine_id, until});
  if (rows.empty()) return std::nullopt;
  return rows.rows[0];
}

json::object WithLastReading(Context& ctx, json::object engine) {
  auto last = LastReadingAt(ctx.db(), std::string(engine.at("id").as_string()), "9999");
  engine["last_reading"] = last ? json::value(json::object{{"hours", (*last)["hours"].AsDouble()},
                                                          {"recordedAt", (*last)["recorded_at"].AsString()}})
                                : json::value(nullptr);
  return engine;
}

std::string BoatOf(const json::object& engine) { return std::string(engine.at("boat_id").as_string()); }

// The caller's organisation's live engine on a live boat; ApiError 404 otherwise.
json::object RequireEngine(Context& ctx, const std::string& id) { return RequireBoatRecord(ctx, *EngineResource(), id); }

json::object GetEngine(Context& ctx, const std::string& id) { return WithLastReading(ctx, RequireEngine(ctx, id)); }

void RequireActive(const json::object& engine) {
  if (!engine.at("archived_at").is_null())
    throw ApiError::Conflict("ENGINE_ARCHIVED", "Ce moteur a été remplacé : il n'est plus modifiable.");
}

// Only one main engine per boat: marking one clears the others first (a unique index holds it).
void ClearMainIfClaimed(Context& ctx, const std::string& boat_id, const json::object& body, const std::string& except_id) {
  const auto* main = body.if_contains("is_main");
  if (!main || !main->is_bool() || !main->as_bool()) return;
  ctx.db().Query("UPDATE boat_engines SET is_main = FALSE, updated_at = ? WHERE boat_id = ? AND organization_id = ? "
                 "AND id <> ? AND is_main = TRUE",
                 {NowIso(), boat_id, ctx.OrgId(), except_id});
}

// The client's body without the fields the route decides.
json::object EngineBody(const json::object& sent) {
  json::object body = sent;
  for (const char* key : {"boat_id", "last_reading", "archived_at", "replaced_by_engine_id", "replaces_engine_id"})
    body.erase(key);
  return body;
}

std::optional<double> InitialHours(json::object& body) {
  auto it = body.find("initial_hours");
  if (it == body.end()) return std::nullopt;
  json::value v = it->value();
  body.erase(it);
  if (v.is_null()) return std::nullopt;
  if (!v.is_number() || v.to_number<double>() < 0) {
    http::FieldErrors errors;
    errors.Add("initial_hours", "Doit être un nombre d'heures positif.");
    errors.ThrowIfAny();
  }
  return v.to_number<double>();
}

json::object CreateEngine(Context& ctx, const std::string& boat_id, json::object body) {
  RequireBoat(ctx, boat_id);
  auto initial = InitialHours(body);
  body["boat_id"] = boat_id;
  ClearMainIfClaimed(ctx, boat_id, body, "");
  auto engine = resource::Create(ctx, *EngineResource(), body);
  std::string id(engine.at("id").as_string());
  if (initial && engine.at("tracks_hours").as_bool())
    RecordEngineReading(ctx, {.engine_id = id, .hours = *initial, .source = "initial"});
  PublishBoatChanged(ctx, boat_id, "updated", "engines");
  return GetEngine(ctx, id);
}

json::object ReplaceEngine(Context& ctx, const FleetProviders& providers, const std::string& old_id, const json::object& sent) {
  json::object old = RequireEngine(ctx, old_id);
  RequireActive(old);
  json::object body = EngineBody(sent);
  body.erase("is_main");  // the new engine takes the old one's place, main or not
  for (const char* key : kInheritedOnReplace)
    if (!body.contains(key)) body[key] = old.at(key);
  body["is_main"] = old.at("is_main");
  std::string now = NowIso();
  // The old engine leaves the boat's list first, so it no longer holds the main mark.
  ctx.db().Query("UPDATE boat_engines SET archived_at = ?, is_main = FALSE, updated_at = ? WHERE id = ? AND organization_id = ?",
                 {now, now, old_id, ctx.OrgId()});
  auto fresh = CreateEngine(ctx, BoatOf(old), std::move(body));
  std::string new_id(fresh.at("id").as_string());
  ctx.db().Query("UPDATE boat_engines SET replaced_by_engine_id = ? WHERE id = ? AND organization_id = ?",
                 {new_id, old_id, ctx.OrgId()});
  ctx.db().Query("UPDATE boat_engines SET replaces_engine_id = ? WHERE id = ? AND organization_id = ?",
                 {old_id, new_id, ctx.OrgId()});
  for (const auto& listener : providers.engine_replaced) listener(ctx.db(), ctx.OrgId(), old_id, new_id);
  return GetEngine(ctx, new_id);
}

json::object ReadingJson(const db::Row& row) {
  return {{"id", row["id"].ToJson()},
          {"engine_id", row["engine_id"].ToJson()},
          {"hours", row["hours"].AsDouble()},
          {"recorded_at", row["recorded_at"].ToJson()},
          {"source", row["source"].ToJson()},
          {"voyage_id", row["voyage_id"].ToJson()}};
}

constexpr const char* kReadingById =
    "SELECT id, engine_id, hours, recorded_at, source, voyage_id FROM engine_readings WHERE id = ?";
constexpr const char* kReadingsOfEngine =
    "SELECT id, engine_id, hours, recorded_at, source, voyage_id FROM engine_readings "
    "WHERE engine_id = ? AND organization_id = ? ORDER BY recorded_at DESC, hours DESC LIMIT 500";

NewReading ParseReading(const std::string& engine_id, const json::object& body) {
  http::FieldErrors errors;
  NewReading r{.engine_id = engine_id};
  const auto* hours = body.if_contains("hours");
  if (!hours || !hours->is_number() || !std::isfinite(hours->to_number<double>()) || hours->to_number<double>() < 0 ||
      hours->to_number<double>() > 1e7)
    errors.Add("hours", "Nombre d'heures invalide.");
  else r.hours = hours->to_number<double>();
  if (const auto* at = body.if_contains("recorded_at"); at && !at->is_null()) {
    auto t = at->is_string() ? ParseIso(at->as_string()) : std::nullopt;
    if (!t || *t > std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() +
                                                                          std::chrono::minutes(5)))
      errors.Add("recorded_at", "Date et heure invalides.");
    else r.recorded_at = FormatIso(*t);
  }
  errors.ThrowIfAny();
  return r;
}

}  // namespace

json::object RecordEngineReading(Context& ctx, const NewReading& reading) {
  std::string at = reading.recorded_at.empty() ? NowIso() : reading.recorded_at;
  // Touching the engine first locks its row, so two readings of one counter are checked in turn.
  auto touched = ctx.db().Query(
      "UPDATE boat_engines SET updated_at = updated_at WHERE id = ? AND organization_id = ? AND deleted_at IS NULL",
      {reading.engine_id, ctx.OrgId()});
  if (touched.affected == 0) throw ApiError::NotFound();
  json::object engine = RequireEngine(ctx, reading.engine_id);
  RequireActive(engine);
  if (!engine.at("tracks_hours").as_bool())
    throw ApiError::Conflict("ENGINE_WITHOUT_COUNTER", "Ce moteur n'a pas de compteur horaire.");

  http::FieldErrors errors;
  if (auto before = LastReadingAt(ctx.db(), reading.engine_id, at); before && reading.hours < (*before)["hours"].AsDouble())
    errors.Add("hours", "Inférieur au dernier relevé (" + FormatHours((*before)["hours"].AsDouble()) + " h).");
  auto after = ctx.db().Query(
      "SELECT MIN(hours) AS hours FROM engine_readings WHERE engine_id = ? AND recorded_at > ?", {reading.engine_id, at});
  if (!after.rows[0]["hours"].IsNull() && reading.hours > after.rows[0]["hours"].AsDouble())
    errors.Add("hours", "Supérieur au relevé suivant (" + FormatHours(after.rows[0]["hours"].AsDouble()) + " h).");
  errors.ThrowIfAny();

  std::string id = NewUuid();
  std::string user = ctx.signed_in() ? ctx.user().user_id : std::string();
  ctx.db().Query("INSERT INTO engine_readings (id, organization_id, engine_id, hours, recorded_at, source, voyage_id, "
                 "created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {id, ctx.OrgId(), reading.engine_id, reading.hours, at, reading.source, reading.voyage_id, user, NowIso()});
  PublishBoatChanged(ctx, BoatOf(engine), "updated", "engines");
  auto row = ctx.db().Query(kReadingById, {id});
  return ReadingJson(row.rows[0]);
}

void RegisterEngineRoutes(http::Router& router, const FleetProviders& providers) {
  auto r = EngineResource();
  const auto& p = r->permissions;
  router.Add({"GET", "/api/boats/{id}/engines", http::Auth::kMember, p.view, [r](Request& req, Context& ctx) {
                RequireBoat(ctx, req.Param("id"));
                auto out = resource::List(ctx, *r, req, nullptr);
                json::array data;
                for (auto& e : out["data"].as_array()) data.push_back(WithLastReading(ctx, std::move(e.as_object())));
                return Response::List(std::move(data));
              }});
  router.Add({"POST", "/api/boats/{id}/engines", http::Auth::kMember, p.create, [](Request& req, Context& ctx) {
                return Response::Json(CreateEngine(ctx, req.Param("id"), EngineBody(req.Json())), 201);
              }});
  router.Add({"GET", "/api/engines/{id}", http::Auth::kMember, p.view,
              [](Request& req, Context& ctx) { return Response::Json(GetEngine(ctx, req.Param("id"))); }});
  router.Add({"PATCH", "/api/engines/{id}", http::Auth::kMember, p.update, [r](Request& req, Context& ctx) {
                auto current = RequireEngine(ctx, req.Param("id"));
                RequireActive(current);
                json::object body = EngineBody(req.Json());
                ClearMainIfClaimed(ctx, BoatOf(current), body, req.Param("id"));
                auto engine = resource::Patch(ctx, *r, req.Param("id"), body);
                PublishBoatChanged(ctx, BoatOf(engine), "updated", "engines");
                return Response::Json(GetEngine(ctx, req.Param("id")));
              }});
  router.Add({"POST", "/api/engines/{id}/replace", http::Auth::kMember, p.update, [&providers](Request& req, Context& ctx) {
                return Response::Json(ReplaceEngine(ctx, providers, req.Param("id"), req.Json()), 201);
              }});
  // Soft deletion: the readings stay, for the maintenance history that relies on them.
  router.Add({"DELETE", "/api/engines/{id}", http::Auth::kMember, p.remove, [r](Request& req, Context& ctx) {
                auto engine = RequireEngine(ctx, req.Param("id"));
                resource::SoftDelete(ctx, *r, req.Param("id"));
                PublishBoatChanged(ctx, BoatOf(engine), "updated", "engines");
                return Response::NoContent();
              }});
  router.Add({"POST", "/api/engines/{id}/readings", http::Auth::kMember, p.update, [](Request& req, Context& ctx) {
                return Response::Json(RecordEngineReading(ctx, ParseReading(req.Param("id"), req.Json())), 201);
              }});
  router.Add({"GET", "/api/engines/{id}/readings", http::Auth::kMember, p.view, [r](Request& req, Context& ctx) {
                RequireEngine(ctx, req.Param("id"));
                auto rows = ctx.db().Query(kReadingsOfEngine,
                                           {req.Param("id"), ctx.OrgId()});
                json::array data;
                for (const auto& row : rows.rows) data.push_back(ReadingJson(row));
                return Response::List(std::move(data));
              }});
}

}  // namespace halovarde::fleet
