/*
 * Turns an event's write body into database columns, and a stored row back into the JSON answer.
 * One table, kFields, drives the write side: EventBody declares each field's type and limits from
 * it, and ReadEventBody walks it to read what was sent. ReadField converts one value according to
 * its Kind, with event_rules supplying the decimals and choice lists. A refused field adds an
 * error under its wire name and stays out of the draft while the others are still checked, so the
 * caller must look at the errors before using the draft.
 */
#include "journal/event_record.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/clock.h"
#include "journal/event_rules.h"

namespace halovarde::journal {
namespace json = boost::json;

namespace {

// Selects the conversion in ReadField and the declared type in EventBody, so a new kind needs a
// case in both switches.
enum class Kind { kText, kDecimal, kCount, kNumber, kInstant, kBool, kParty, kReason };

struct Field {
  const char* wire;
  const char* column;
  Kind kind;
  double min = 0, max = 0;  // numbers and counts; texts: max length
};

// The body's fields and their columns (a fixed list: the only column names ever written).
constexpr std::array<Field, 20> kFields = {{
    {"eventAt", "event_at", Kind::kInstant},
    {"description", "description", Kind::kText, 0, 4000},
    {"lockId", "lock_id", Kind::kText, 0, 64},
    {"waitMinutes", "wait_minutes", Kind::kCount, 0, 100000},
    {"fuelLiters", "fuel_liters", Kind::kDecimal},
    {"cargoWeightTons", "cargo_weight_tons", Kind::kDecimal},
    {"containerCount", "container_count", Kind::kCount, 0, 100000},
    {"containerCountDangerous", "container_count_dangerous", Kind::kCount, 0, 100000},
    {"hazardCones", "hazard_cones", Kind::kCount, 0, 3},
    {"voyageStopId", "voyage_stop_id", Kind::kText, 0, 64},
    {"voyageBargeId", "voyage_barge_id", Kind::kText, 0, 64},
    {"incidentType", "incident_type", Kind::kText, 0, 200},
    {"incidentParty", "incident_party", Kind::kParty},
    {"mooringReason", "mooring_reason", Kind::kReason},
    {"mooringLocation", "mooring_location", Kind::kText, 0, 300},
    {"engineHours", "engine_hours", Kind::kNumber, 0, 1e7},
    {"fuelTankLevelLiters", "fuel_tank_level_liters", Kind::kNumber, 0, 1e7},
    {"wasAutoDetected", "was_auto_detected", Kind::kBool},
    {"latitude", "latitude", Kind::kNumber, -90, 90},
    {"longitude", "longitude", Kind::kNumber, -180, 180},
}};

// Control characters other than tabs and line breaks.
bool HasControlCharacter(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Plain char may be signed, and then the bytes of an accented UTF-8 letter are negative and
    // would pass for control characters; as unsigned, 0xC3 is 195 and is let through.
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7f;
  });
}

std::optional<double> Number(const json::value& v) {
  if (v.is_int64() || v.is_uint64() || v.is_double()) return v.to_number<double>();
  if (v.is_string()) {
    if (auto exact = ExactDecimal(v)) return std::stod(*exact);
    auto s = std::string(v.as_string());
    // ExactDecimal refuses a minus sign, so it is cut off and put back after the conversion:
    // "-4,35" is read as "4.35" and becomes -4.35.
    if (!s.empty() && s[0] == '-')
      if (auto rest = ExactDecimal(json::value(s.substr(1)))) return -std::stod(*rest);
  }
  return std::nullopt;
}

// The value of one sent field, or an error message.
std::pair<db::Value, std::string> ReadField(const Field& f, const json::value& v) {
  switch (f.kind) {
    case Kind::kText: {
      if (!v.is_string()) return {{}, "Texte attendu."};
      std::string s(v.as_string());
      if (s.size() > f.max) return {{}, "Texte trop long (" + std::to_string(static_cast<int>(f.max)) + " caractères au plus)."};
      if (HasControlCharacter(s)) return {{}, "Caractères de contrôle refusés."};
      return {s.empty() ? db::Value() : db::Value(s), ""};
    }
    case Kind::kDecimal: {
      // The canonical text is kept rather than a double, so 12,5 is stored as "12.5" with no
      // binary rounding.
      auto d = ExactDecimal(v);
      if (!d) return {{}, "Doit être un nombre positif ou nul (ex. 12,5)."};
      return {db::Value(*d), ""};
    }
    case Kind::kCount: {
      auto n = Number(v);
      // The missing value is tested first because the other tests dereference it; 3.0 passes the
      // floor test and 3.5 doesn't. With the range checked here, the cast below can't overflow.
      if (!n || *n != std::floor(*n) || *n < f.min || *n > f.max)
        return {{}, "Doit être un nombre entier entre " + std::to_string(static_cast<long long>(f.min)) + " et " +
                        std::to_string(static_cast<long long>(f.max)) + "."};
      return {db::Value(static_cast<std::int64_t>(*n)), ""};
    }
    case Kind::kNumber: {
      auto n = Number(v);
      if (!n || !std::isfinite(*n) || *n < f.min || *n > f.max) return {{}, "Valeur hors limites."};
      return {db::Value(*n), ""};
    }
    case Kind::kInstant: {
      // A bare YYYY-MM-DD is exactly 10 characters long and is refused before parsing, since an
      // event needs a time of day.
      auto at = v.is_string() && v.as_string().size() > 10 ? ParseIso(v.as_string()) : std::nullopt;
      if (!at) return {{}, "Date/heure invalide."};
      return {db::Value(FormatIso(*at)), ""};
    }
    case Kind::kBool:
      if (!v.is_bool()) return {{}, "Vrai ou faux attendu."};
      return {db::Value(v.as_bool()), ""};
    case Kind::kParty:
      if (!v.is_string() || !IsIncidentParty(v.as_string())) return {{}, "Partie en cause inconnue."};
      return {db::Value(std::string(v.as_string())), ""};
    case Kind::kReason:
      if (!v.is_string() || !IsMooringReason(v.as_string())) return {{}, "Motif d'amarrage inconnu."};
      return {db::Value(std::string(v.as_string())), ""};
  }
  return {{}, "Valeur invalide."};
}

// Collects into a local list and hands it over only at the end, so a bad item leaves
// engine_readings unset. A null gives a present but empty list, unlike a field that wasn't sent.
void ReadReadings(const json::value& v, EventDraft& draft, http::FieldErrors& errors) {
  std::vector<std::pair<std::string, double>> out;
  if (!v.is_null()) {
    if (!v.is_array()) return errors.Add("engineReadings", "Liste de relevés attendue.");
    for (const auto& item : v.as_array()) {
      const auto* obj = item.if_object();
      const auto* id = obj ? obj->if_contains("boat_engine_id") : nullptr;
      const auto* hours = obj ? obj->if_contains("hours") : nullptr;
      auto h = hours ? Number(*hours) : std::nullopt;
      if (!id || !id->is_string()) return errors.Add("engineReadings", "Moteur inconnu pour ce bateau.");
      if (!h || *h < 0) return errors.Add("engineReadings", "Relevé d'heures invalide.");
      out.emplace_back(std::string(id->as_string()), *h);
    }
  }
  draft.engine_readings = std::move(out);
}

// Works like ReadReadings: null gives an empty list, and one bad entry drops the whole list.
void ReadPhotos(const json::value& v, EventDraft& draft, http::FieldErrors& errors) {
  std::vector<std::string> out;
  if (!v.is_null()) {
    if (!v.is_array() || v.as_array().size() > 20) return errors.Add("photoUrls", "Liste de 20 photos au plus attendue.");
    for (const auto& item : v.as_array()) {
      if (!item.is_string() || item.as_string().empty() || item.as_string().size() > 300)
        return errors.Add("photoUrls", "Photo inconnue.");
      out.emplace_back(item.as_string());
    }
  }
  draft.photo_urls = std::move(out);
}

json::value ParsedJson(const db::Value& v, json::value fallback) {
  if (v.IsNull()) return fallback;
  boost::system::error_code ec;
  // With an error code passed, unreadable stored text is reported in ec instead of thrown, and the
  // answer gets the fallback.
  auto parsed = json::parse(v.AsString(), ec);
  return ec ? fallback : parsed;
}

}  // namespace

http::Body EventBody(bool creating) {
  using Type = http::BodyField::Type;
  http::Body body{.open = true};
  if (creating) {
    body.fields.push_back({.name = "id", .type = Type::kText, .max_length = 36});
    http::BodyField type{.name = "eventType", .type = Type::kText, .required = true};
    // Types with their own call aren't offered as choices, which leaves 22 of the 27.
    for (auto t : EventTypes())
      if (!HasOwnCall(t)) type.choices.emplace_back(t);
    body.fields.push_back(std::move(type));
  }
  for (const auto& f : kFields) {
    http::BodyField d{.name = f.wire};
    switch (f.kind) {
      case Kind::kText: d.type = Type::kText, d.max_length = static_cast<std::size_t>(f.max); break;
      case Kind::kDecimal: d.type = Type::kNumber, d.min = 0, d.max = 1e9; break;
      case Kind::kCount: d.type = Type::kInteger, d.min = f.min, d.max = f.max; break;
      case Kind::kNumber: d.type = Type::kNumber, d.min = f.min, d.max = f.max; break;
      case Kind::kInstant: d.type = Type::kTimestamp, d.required = creating; break;
      case Kind::kBool: d.type = Type::kBoolean; break;
      // These choices and the reasons below repeat kParties and kReasons in event_rules and must
      // stay equal to them, since ReadField checks against those lists.
      case Kind::kParty: d.type = Type::kText, d.choices = {"vnf", "shipper", "receiver", "us", "freight_forwarder", "other"}; break;
      case Kind::kReason:
        d.type = Type::kText;
        d.choices = {"mise_a_port", "en_attente", "arret_nuit", "panne_bateau", "panne_ouvrage", "maintenance", "autre"};
        break;
    }
    body.fields.push_back(std::move(d));
  }
  body.fields.push_back({.name = "engineReadings", .type = Type::kArray});
  body.fields.push_back({.name = "photoUrls", .type = Type::kArray});
  return body;
}

// A returned pointer to a null value means the column is to be cleared, while nullptr means it
// wasn't sent or was refused. The pointer leads into columns, so adding to that vector may
// invalidate it.
const db::Value* EventDraft::Find(std::string_view column) const {
  for (const auto& [c, v] : columns)
    if (c == column) return &v;
  return nullptr;
}

EventDraft ReadEventBody(const json::object& body, bool creating, http::FieldErrors& errors) {
  EventDraft draft;
  for (const auto& f : kFields) {
    const auto* v = body.if_contains(f.wire);
    // A field that wasn't sent gets no entry at all, unlike a null one, which gets an entry
    // holding the cleared value.
    if (!v) continue;
    // An empty string clears a number or a choice just as null does; text fields go on to
    // ReadField, which turns it into null itself.
    if (v->is_null() || (v->is_string() && v->as_string().empty() && f.kind != Kind::kText)) {
      // The event time can't be cleared, even on an update, and a cleared flag becomes false
      // rather than null.
      if (f.kind == Kind::kInstant) errors.Add(f.wire, "La date/heure est obligatoire.");
      else draft.columns.emplace_back(f.column, f.kind == Kind::kBool ? db::Value(false) : db::Value());
      continue;
    }
    auto [value, error] = ReadField(f, *v);
    if (!error.empty()) errors.Add(f.wire, error);
    else draft.columns.emplace_back(f.column, std::move(value));
  }
  // Only a wholly missing eventAt is reported here; one sent as null or unreadable already has its
  // error from the loop.
  if (creating && !draft.Find("event_at") && !body.contains("eventAt")) errors.Add("eventAt", "La date/heure est obligatoire.");
  if (const auto* v = body.if_contains("engineReadings")) ReadReadings(*v, draft, errors);
  if (const auto* v = body.if_contains("photoUrls")) ReadPhotos(*v, draft, errors);
  return draft;
}

json::object EventToJson(const db::Row& r) {
  json::object out;
  for (const char* c : {"id", "voyage_id", "event_type", "event_at", "description", "latitude", "longitude", "lock_id",
                        "lock_name", "fuel_liters", "cargo_weight_tons", "container_count",
                        "container_count_dangerous", "hazard_cones", "wait_minutes", "incident_type", "incident_party",
                        "mooring_reason", "mooring_location", "berth_name", "engine_hours", "fuel_tank_level_liters",
                        "voyage_stop_id", "voyage_barge_id", "created_by", "created_by_name", "created_at", "updated_at"})
    out[c] = r[c].ToJson();
  out["barge_name"] = nullptr;
  out["was_auto_detected"] = r["was_auto_detected"].IsNull() ? false : r["was_auto_detected"].AsBool();
  // The lists are stored as JSON text; parsing them puts real arrays in the answer, and null or
  // unreadable text gives an empty one.
  out["engine_readings"] = ParsedJson(r["engine_readings"], json::array());
  out["photo_urls"] = ParsedJson(r["photo_urls"], json::array());
  return out;
}

}  // namespace halovarde::journal
