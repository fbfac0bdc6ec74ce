/*
 * Validates the readings sent when a voyage starts or ends, then records them. ReadReadings
 * gathers field errors, reconciles the main hour-meter with the per-engine list and returns only
 * when no error is left. RecordReadings takes that checked result and passes each engine's hours
 * to the voyage's own store and to the fleet, then writes one journal event. It checks no range
 * itself, so ReadReadings has to come first.
 */
#include "voyages/readings.h"

#include <boost/json.hpp>

#include <chrono>
#include <cmath>

#include "core/http/api_error.h"
#include "fleet/fleet.h"
#include "voyages/numbers.h"
#include "voyages/store.h"

namespace halovarde::voyages {
namespace json = boost::json;
using http::FieldErrors;

// Rounds to one decimal, drops a zero decimal and writes a comma: 1234.5 gives "1234,5", 1200
// gives "1200" and 99.96 gives "100".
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

// A null pointer means the key is absent; a JSON null comes back as a value, and ReadQuantity
// treats both as not given.
const json::value* Find(const json::object& body, const char* key) {
  auto it = body.find(key);
  return it == body.end() ? nullptr : &it->value();
}

// Returns nothing both for a value not given and for a bad one; only `errors` tells them apart, so
// the result counts only once `errors` has been checked. Zero and `max` themselves are accepted.
std::optional<double> ReadNonNegative(const json::object& body, const char* key, double max, FieldErrors& errors) {
  auto q = ReadQuantity(Find(body, key));
  if (!q.present) return std::nullopt;
  if (!q.value || *q.value < 0 || *q.value > max) {
    errors.Add(key, "Doit être un nombre positif ou nul (ex. 1234,5).");
    return std::nullopt;
  }
  return q.value;
}

using EngineRow = fleet::CountingEngine;

}  // namespace

// The limits are the constants ReadReadings checks again, so a change to one of them reaches both
// places.
http::Body ReadingsBody(const char* hours_field) {
  using Type = http::BodyField::Type;
  return {.fields = {{.name = "fuelTankLevelLiters", .type = Type::kNumber, .min = 0, .max = kMaxTankLiters},
                     {.name = hours_field, .type = Type::kNumber, .min = 0, .max = kMaxEngineHours},
                     {.name = "actualAt", .type = Type::kTimestamp},
                     {.name = "engineReadings", .type = Type::kArray}},
          .open = true};
}

Readings ReadReadings(Context& ctx, const json::object& body, const char* hours_field, const std::string& boat_id,
                      std::optional<double> main_minimum) {
  FieldErrors errors;
  Readings r;
  r.fuel = ReadNonNegative(body, "fuelTankLevelLiters", kMaxTankLiters, errors);
  r.main_hours = ReadNonNegative(body, hours_field, kMaxEngineHours, errors);
  if (r.main_hours && main_minimum && *r.main_hours < *main_minimum) {
    errors.Add(hours_field, "Les heures moteur d'arrêt (" + FormatHours(*r.main_hours) +
                                " h) doivent être ≥ aux heures de démarrage (" + FormatHours(*main_minimum) + " h).");
    // Stops here, together with any fuel or hour-meter error already gathered; the instant and the
    // engine list are not looked at.
    errors.ThrowIfAny();
  }
  auto now = Now();
  r.at = now;
  if (const auto* at = Find(body, "actualAt"); at && !at->is_null()) {
    auto parsed = at->is_string() ? ParseIso(at->as_string()) : std::nullopt;
    // A text of 10 characters or fewer, such as "2024-05-01", is a date without a time and is
    // refused. `parsed` is set only for a string, which makes as_string() valid here. An instant
    // up to 60 seconds ahead of the server's clock is still taken.
    if (!parsed || at->as_string().size() <= 10) errors.Add("actualAt", http::field_message::BadDateTime());
    else if (*parsed > now + std::chrono::seconds(60)) errors.Add("actualAt", http::field_message::InFuture());
    else r.at = *parsed;
  }
  auto engines = fleet::CountingEngines(ctx.db(), ctx.OrgId(), boat_id);
  // The pointer returned points into `engines`, which must stay unchanged while it is in use.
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
        // An item that is not an object, has no id or has an id that is not text ends up as an
        // unknown engine. Past the check below, `obj` is therefore never null.
        const EngineRow* engine = id && id->is_string() ? find_engine(std::string(id->as_string())) : nullptr;
        if (!engine) {
          errors.Add("engineReadings", "Moteur inconnu pour ce bateau.");
          continue;
        }
        auto q = ReadQuantity(obj->if_contains("hours"));
        // An engine listed without hours is left out, not refused.
        if (!q.present) continue;
        if (!q.value || *q.value < 0 || *q.value > kMaxEngineHours) {
          errors.Add("engineReadings", "Relevé « " + engine->label + " » invalide.");
          continue;
        }
        r.engines.push_back({engine->id, engine->label, *q.value});
      }
  }
  // The main hour-meter is the main engine's counter: a reading of that engine stands for it
  // when the main hours were not given, and the main hours stand for the engine otherwise.
  if (!r.main_hours)
    for (const auto& e : engines)
      for (const auto& x : r.engines)
        if (e.is_main && x.engine_id == e.id) r.main_hours = x.hours;
  // Entries below this index came from the list; one added after it came from the main hours. With
  // one auxiliary engine listed and the main hours typed, the count is 1, so an error at index 0
  // goes to "engineReadings.<id>" and one at index 1 to `hours_field`.
  const size_t read_separately = r.engines.size();  // the engines of the list, before the main one from the main hours
  if (r.main_hours)
    for (const auto& e : engines)
      if (e.is_main && std::none_of(r.engines.begin(), r.engines.end(), [&](auto& x) { return x.engine_id == e.id; }))
        r.engines.push_back({e.id, e.label, *r.main_hours});
  // A counter below its last reading is reported on the field that carried it: the main
  // hour-meter, or the engine's own entry of the list.
  for (size_t i = 0; i < r.engines.size(); ++i) {
    const auto& reading = r.engines[i];
    // Never null: each id in `r.engines` was copied from `engines`.
    const auto* engine = find_engine(reading.engine_id);
    // An engine with no earlier reading takes any value, and a counter equal to its last reading
    // passes.
    if (!engine->last_hours || reading.hours >= *engine->last_hours) continue;
    errors.Add(i < read_separately ? "engineReadings." + engine->id : std::string(hours_field),
               engine->label + " : " + FormatHours(reading.hours) + " h est inférieur au dernier relevé (" +
                   FormatHours(*engine->last_hours) + " h).");
  }
  errors.ThrowIfAny();
  return r;
}

// `phase` is "start" or "end" and gives the type "voyage_start" or "voyage_end", used for both the
// fleet's readings and the journal event. They all carry the same instant.
void RecordReadings(Context& ctx, VoyageJournal& journal, const std::string& voyage_id, const std::string& phase,
                    const Readings& r) {
  std::string at = FormatIso(r.at);
  json::array engine_json;
  for (const auto& e : r.engines) {
    store::StoreEngineReading(ctx.db(), voyage_id, e.engine_id, phase, e.hours);
    auto outcome = fleet::RecordEngineReading(ctx, {e.engine_id, e.hours, at, "voyage_" + phase, voyage_id});
    // Leaves before the journal event is written, so a reading the fleet refuses produces no
    // event.
    if (!outcome.ok()) throw fleet::RefusalAsApiError(*outcome.refused);
    engine_json.push_back({{"boat_engine_id", e.engine_id}, {"label", e.label}, {"hours", e.hours}});
  }
  journal.RecordPhase(ctx.db(), ctx.OrgId(), voyage_id,
                      {"voyage_" + phase, at, r.fuel, r.main_hours, std::move(engine_json), ctx.user().user_id});
}

}  // namespace halovarde::voyages
