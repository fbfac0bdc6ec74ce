#include "voyages/readings.h"

#include <boost/json.hpp>

#include <chrono>
#include <cmath>

#include "core/http/api_error.h"
#include "core/ids.h"
#include "fleet/fleet.h"
#include "voyages/numbers.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::ApiError;
using http::FieldErrors;

std::string FormatHours(double hours) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", hours);
  std::string s = buf;
  if (s.size() > 2 && s.substr(s.size() - 2) == ".0") s.resize(s.size() - 2);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

namespace {

const json::value* Find(const json::object& body, const char* key) {
  auto it = body.find(key);
  return it == body.end() ? nullptr : &it->value();
}

std::optional<double> ReadNonNegative(const json::object& body, const char* key, FieldErrors& errors) {
  auto q = ReadQuantity(Find(body, key));
  if (!q.present) return std::nullopt;
  if (!q.value || *q.value < 0) {
    errors.Add(key, "Doit être un nombre positif ou nul (ex. 1234,5).");
    return std::nullopt;
  }
  return q.value;
}

struct EngineRow {
  std::string id, label;
  bool is_main = false;
  std::optional<double> last;
};

std::vector<EngineRow> BoatEngines(Context& ctx, const std::string& boat_id) {
  std::vector<EngineRow> out;
  for (const auto& r : ctx.db()
                           .Query("SELECT e.id, e.label, e.is_main, (SELECT MAX(hours) FROM engine_readings er "
                                  "WHERE er.engine_id = e.id) AS last_hours FROM boat_engines e "
                                  "WHERE e.boat_id = ? AND e.organization_id = ? AND e.deleted_at IS NULL "
                                  "AND e.archived_at IS NULL AND e.tracks_hours = TRUE ORDER BY e.created_at",
                                  {boat_id, ctx.OrgId()})
                           .rows)
    out.push_back({r["id"].AsString(), r["label"].AsString(), r["is_main"].AsBool(),
                   r["last_hours"].IsNull() ? std::nullopt : std::optional(r["last_hours"].AsDouble())});
  return out;
}

}  // namespace

Readings ReadReadings(Context& ctx, const json::object& body, const char* hours_field, const std::string& boat_id,
                      std::optional<double> main_minimum) {
  FieldErrors errors;
  Readings r;
  r.fuel = ReadNonNegative(body, "fuelTankLevelLiters", errors);
  r.main_hours = ReadNonNegative(body, hours_field, errors);
  if (r.main_hours && main_minimum && *r.main_hours < *main_minimum) {
    errors.Add(hours_field, "Les heures moteur d'arrêt (" + FormatHours(*r.main_hours) +
                                " h) doivent être ≥ aux heures de démarrage (" + FormatHours(*main_minimum) + " h).");
    errors.ThrowIfAny();
  }
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  r.at = now;
  if (const auto* at = Find(body, "actualAt"); at && !at->is_null()) {
    auto parsed = at->is_string() ? ParseIso(at->as_string()) : std::nullopt;
    if (!parsed || at->as_string().size() <= 10) errors.Add("actualAt", "Date/heure invalide.");
    else if (*parsed > now + std::chrono::seconds(60)) errors.Add("actualAt", "La date saisie est dans le futur.");
    else r.at = *parsed;
  }
  auto engines = BoatEngines(ctx, boat_id);
  auto find_engine = [&](const std::string& id) -> const EngineRow* {
    for (const auto& e : engines)
      if (e.id == id) return &e;
    return nullptr;
  };
  if (const auto* list = Find(body, "engineReadings"); list && !list->is_null()) {
    if (!list->is_array()) errors.Add("engineReadings", "Liste de relevés attendue.");
    else
      for (const auto& item : list->as_array()) {
        const auto* obj = item.if_object();
        const auto* id = obj ? obj->if_contains("boat_engine_id") : nullptr;
        const EngineRow* engine = id && id->is_string() ? find_engine(std::string(id->as_string())) : nullptr;
        if (!engine) {
          errors.Add("engineReadings", "Moteur inconnu pour ce bateau.");
          continue;
        }
        auto q = ReadQuantity(obj->if_contains("hours"));
        if (!q.present) continue;
        if (!q.value || *q.value < 0) {
          errors.Add("engineReadings", "Relevé « " + engine->label + " » invalide.");
          continue;
        }
        r.engines.push_back({engine->id, engine->label, *q.value});
      }
  }
  // The main hour-meter is the main engine's counter unless that engine was read separately.
  if (r.main_hours)
    for (const auto& e : engines)
      if (e.is_main && std::none_of(r.engines.begin(), r.engines.end(), [&](auto& x) { return x.engine_id == e.id; }))
        r.engines.push_back({e.id, e.label, *r.main_hours});
  for (const auto& reading : r.engines) {
    const auto* engine = find_engine(reading.engine_id);
    if (engine->last && reading.hours < *engine->last)
      errors.Add("engineReadings", engine->label + " : " + FormatHours(reading.hours) +
                                       " h est inférieur au dernier relevé (" + FormatHours(*engine->last) + " h).");
  }
  errors.ThrowIfAny();
  return r;
}

void RecordReadings(Context& ctx, const std::string& voyage_id, const std::string& phase, const Readings& r) {
  std::string at = FormatIso(r.at), now = NowIso();
  json::array engine_json;
  for (const auto& e : r.engines) {
    ctx.db().Query("DELETE FROM voyage_engine_readings WHERE voyage_id = ? AND boat_engine_id = ? AND phase = ?",
                   {voyage_id, e.engine_id, phase});
    ctx.db().Query("INSERT INTO voyage_engine_readings (voyage_id, boat_engine_id, phase, hours) VALUES (?, ?, ?, ?)",
                   {voyage_id, e.engine_id, phase, e.hours});
    auto outcome = fleet::RecordEngineReading(ctx, {e.engine_id, e.hours, at, "voyage_" + phase, voyage_id});
    if (!outcome.ok()) throw fleet::RefusalAsApiError(*outcome.refused);
    engine_json.push_back({{"boat_engine_id", e.engine_id}, {"label", e.label}, {"hours", e.hours}});
  }
  ctx.db().Query(
      "INSERT INTO voyage_events (id, organization_id, voyage_id, event_type, event_at, fuel_tank_level_liters, "
      "engine_hours, engine_readings, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {NewUuid(), ctx.OrgId(), voyage_id, "voyage_" + phase, at, r.fuel, r.main_hours, json::serialize(engine_json),
       ctx.user().user_id, now});
}

std::optional<std::string> EndBlockedBy(Context& ctx, const std::string& voyage_id) {
  bool in_lock = false, loading = false, unloading = false, paused = false;
  for (const auto& e : ctx.db()
                           .Query("SELECT event_type FROM voyage_events WHERE voyage_id = ? ORDER BY event_at, created_at, id",
                                  {voyage_id})
                           .rows) {
    auto t = e["event_type"].AsString();
    if (t == "lock_in") in_lock = true;
    else if (t == "lock_out") in_lock = false;
    else if (t == "loading_start") loading = true;
    else if (t == "loading_end") loading = false;
    else if (t == "unloading_start") unloading = true;
    else if (t == "unloading_end") unloading = false;
    else if (t == "pause_start") paused = true;
    else if (t == "pause_end" || t == "mooring_end") paused = false;
  }
  if (in_lock) return "Vous êtes dans une écluse. Saisissez « Sortie écluse » avant.";
  if (loading) return "Chargement en cours. Saisissez « Fin chargement » avant.";
  if (unloading) return "Déchargement en cours. Saisissez « Fin déchargement » avant.";
  if (paused) return "Voyage en pause. Saisissez « Reprise » avant.";
  return std::nullopt;
}

json::object EventToJson(const db::Row& r) {
  json::object out;
  for (const char* c : {"id", "voyage_id", "event_type", "event_at", "description", "lock_id", "mooring_reason",
                        "fuel_tank_level_liters", "engine_hours", "created_by", "created_at"})
    out[c] = r[c].ToJson();
  json::value readings = json::array();
  if (!r["engine_readings"].IsNull()) {
    boost::system::error_code ec;
    auto parsed = json::parse(r["engine_readings"].AsString(), ec);
    if (!ec) readings = parsed;
  }
  out["engine_readings"] = readings;
  return out;
}

http::Response LastReadings(http::Request& req, Context& ctx) {
  const std::string boat = req.Param("id");
  if (!OwnBoatExists(ctx, boat)) throw ApiError::NotFound();
  auto rows = ctx.db().Query(
      "SELECT id, reference, status, departure_actual_at, arrival_actual_at, fuel_tank_level_start_liters, "
      "fuel_tank_level_end_liters, engine_hours_start, engine_hours_end FROM voyages "
      "WHERE boat_id = ? AND organization_id = ? AND status IN ('in_progress', 'completed') "
      "ORDER BY COALESCE(arrival_actual_at, departure_actual_at) DESC LIMIT 1",
      {boat, ctx.OrgId()});
  json::value fuel = nullptr, hours = nullptr, source = nullptr;
  if (!rows.empty()) {
    const auto& v = rows.rows[0];
    bool ended = v["status"].AsString() == "completed";
    fuel = (ended && !v["fuel_tank_level_end_liters"].IsNull() ? v["fuel_tank_level_end_liters"]
                                                               : v["fuel_tank_level_start_liters"])
               .ToJson();
    hours = (ended && !v["engine_hours_end"].IsNull() ? v["engine_hours_end"] : v["engine_hours_start"]).ToJson();
    source = json::object{{"voyage_id", v["id"].ToJson()},
                          {"reference", v["reference"].ToJson()},
                          {"phase", ended ? "end" : "start"},
                          {"at", (ended ? v["arrival_actual_at"] : v["departure_actual_at"]).ToJson()}};
  }
  if (hours.is_null()) {
    // No voyage reading: the main engine's own counter.
    auto main = ctx.db().Query(
        "SELECT MAX(er.hours) AS h FROM engine_readings er JOIN boat_engines e ON e.id = er.engine_id "
        "WHERE e.boat_id = ? AND e.organization_id = ? AND e.is_main = TRUE AND e.deleted_at IS NULL AND e.archived_at IS NULL",
        {boat, ctx.OrgId()});
    if (!main.empty()) hours = main.rows[0]["h"].ToJson();
  }
  return http::Response::Json({{"fuel_tank_level_liters", fuel}, {"engine_hours", hours}, {"source", source}});
}

}  // namespace halovarde::voyages
