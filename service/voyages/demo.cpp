/*
 * Fills the database with a fixed set of demo voyages, dated relative to the current time so that
 * past, running and planned ones stay so whenever it runs. For each, the voyage row is written
 * first, then its month key, readings and stops, and its itinerary is computed last from what is
 * stored. Once the voyages are in place, the completed ones calibrate the consumption of their
 * boats. In the table, 0 and nullptr stand for missing values and are stored as NULL.
 */
#include "voyages/demo.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "core/clock.h"
#include "core/ids.h"
#include "demo/ids.h"
#include "fleet/fleet.h"
#include "voyages/consumption_observations.h"
#include "voyages/itinerary.h"
#include "voyages/store.h"

namespace halovarde::voyages {
using namespace demo;

namespace {
namespace json = boost::json;

// ---- Voyages on the demo network: past, running and planned, with stops and itineraries ----

struct DemoVoyage {
  const char* boat_id;
  const char* status;
  const char* kind;
  const char* departure_port;
  const char* departure_code;  // nullptr: resolved from the name
  const char* arrival_port;
  const char* arrival_code;
  int departure_hours;  // from now; negative in the past
  int arrival_hours;
  const char* cargo;
  double tonnage;  // 0: none
  double fuel_start, fuel_end, hours_start, hours_end;  // 0: not read
  const char* engine_id;  // the main engine read at start and end, or nullptr
  const char* notes;
};

// A tonnage of 0 is stored as NULL. A stop of type "transit" gets no loi_planche_hours, and other
// types get 12.
void SeedVoyageStop(db::Connection& c, const std::string& voyage_id, int sequence, const char* type, const char* port,
                    const db::Value& planned_at, double tonnage, const std::string& now) {
  c.Query("INSERT INTO voyage_stops (id, organization_id, voyage_id, sequence, stop_type, port, planned_at, cargo_tonnage_t, "
          "loi_planche_hours, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {NewUuid(), kShipownerId, voyage_id, sequence, type, port, planned_at,
           tonnage > 0 ? db::Value(tonnage) : db::Value(), std::string_view(type) == "transit" ? db::Value() : db::Value(12.0),
           now, now});
}

// Records one phase, "start" or "end", of a voyage whose row already exists. The hour count goes
// into the voyage's own engine readings and into the engine's general history, then the journal
// receives the phase with the fuel level and the same hours.
void SeedVoyageReadings(db::Connection& c, VoyageJournal& journal, const DemoVoyage& v, const std::string& id,
                        const char* phase, const std::string& at, double fuel, double hours, const std::string& now) {
  json::array readings;
  // Without an engine or an hour count both inserts are skipped, but the journal entry below is
  // still made, with an empty list of readings.
  if (v.engine_id && hours > 0) {
    c.Query("INSERT INTO voyage_engine_readings (voyage_id, boat_engine_id, phase, hours) VALUES (?, ?, ?, ?)",
            {id, v.engine_id, phase, hours});
    // This row has the same source text, "voyage_start" or "voyage_end", as the journal entry, and
    // the voyage id ties it back to its origin.
    c.Query("INSERT INTO engine_readings (id, organization_id, engine_id, hours, recorded_at, source, voyage_id, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {NewUuid(), kShipownerId, v.engine_id, hours, at, std::string("voyage_") + phase, id, now});
    readings.push_back({{"boat_engine_id", v.engine_id}, {"hours", hours}});
  }
  // Zero fuel or hours are passed as absent, so a missing reading is not taken for an empty tank
  // or a new meter.
  journal.RecordPhase(c, kShipownerId, id,
                      {std::string("voyage_") + phase, at, fuel > 0 ? std::optional(fuel) : std::nullopt,
                       hours > 0 ? std::optional(hours) : std::nullopt, std::move(readings), ""});
}

}  // namespace

void SeedDemoVoyages(db::Connection& c, reference::NetworkHolder& network, VoyageJournal& journal) {
  // Itineraries are computed on this network further down, so it is loaded first when it holds no
  // locks yet.
  if (network.Current()->dataset().locks.empty()) network.Reload(c);
  // Cut to the whole hour and read once, so that the demo times fall on the hour and keep exact
  // distances from each other.
  auto base = std::chrono::time_point_cast<std::chrono::hours>(std::chrono::system_clock::now());
  auto at = [&](int hours) { return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(base + std::chrono::hours(hours))); };
  // Stays null when the boat has no main engine; its completed voyage then gets no engine rows,
  // though its hours are still stored on the voyage.
  const char* main_conflans = nullptr;
  auto engine = c.Query("SELECT id FROM boat_engines WHERE boat_id = ? AND is_main = TRUE", {kBoatConflansId});
  // Owns the text that main_conflans points into, so it must stay alive and unchanged while the
  // table is in use.
  std::string conflans_engine = engine.empty() ? "" : engine.rows[0]["id"].AsString();
  if (!conflans_engine.empty()) main_conflans = conflans_engine.c_str();
  // Hours are offsets from now: −24 × 40 is forty days ago, and + 44 makes that trip last 44
  // hours. Its readings give 38212.5 − 38180 = 32.5 engine hours and 18500 − 14200 = 4300 litres.
  // The running voyage left 26 hours ago and is due in 20, so its end readings are 0.
  const DemoVoyage voyages[] = {
      {kBoatVaillantId, "completed", "voyage", "Port de Paris – Gennevilliers", "FRGNV", "Rouen", "FRURO", -24 * 40, -24 * 40 + 44,
       "Ciment", 2400, 18500, 14200, 38180, 38212.5, kEngineVaillantPortId, "Livraison silo Lafarge, quai de Grand-Couronne."},
      {kBoatConflansId, "completed", "voyage", "Montereau-Fault-Yonne", nullptr, "Paris – Port de Bercy", "FRPAR", -24 * 12, -24 * 12 + 22,
       "Blé", 340, 2100, 1650, 61200, 61218, main_conflans, nullptr},
      {kBoatVaillantId, "in_progress", "voyage", "Rouen", "FRURO", "Port de Paris – Gennevilliers", "FRGNV", -26, 20,
       "Blé tendre", 2150, 16800, 0, 38236, 0, kEngineVaillantPortId, "Déchargement partiel à Limay."},
      {kBoatConflansId, "planned", "voyage", "Montereau-Fault-Yonne", nullptr, "Paris – Port de Bercy", "FRPAR", 72, 92,
       "Sable", 330, 0, 0, 0, 0, nullptr, nullptr},
      {kBoatVaillantId, "planned", "voyage", "Port de Paris – Gennevilliers", "FRGNV", "Rouen", "FRURO", 120, 164,
       "Ferraille", 1900, 0, 0, 0, 0, nullptr, "Chargement complémentaire à Limay."},
      {kBoatMarieJoId, "cancelled", "voyage", "Compiègne", nullptr, "Port de Paris – Gennevilliers", "FRGNV", 48, 70,
       "Granulats", 600, 0, 0, 0, 0, nullptr, nullptr},
      {kBoatOiseId, "planned", "day", nullptr, nullptr, nullptr, nullptr, 24, 34, nullptr, 0, 0, 0, 0, 0, nullptr,
       "Journée de poussage au port de Gennevilliers."},
      // Down the Rhine and the Waal, then through the Dutch locks of the Amsterdam-Rijnkanaal.
      {kBoatMarieJoId, "planned", "voyage", "Duisburg-Ruhrort", "DEDUI", "Amsterdam", "NLAMS", 24 * 9, 24 * 9 + 30,
       "Acier", 900, 0, 0, 0, 0, nullptr, "Bobines pour le port d'Amsterdam."},
  };
  // Characters 2 and 3 of the ISO date: "2026-…" gives "26".
  std::string year = NowIso().substr(2, 2);
  // Does two jobs. Before it is raised, it runs from 0 to 7 and the term n − 8 keeps creation
  // between 8 and 1 hours in the past, even for a departure far ahead: for the one at +72, 72 − 72
  // = 0 loses to 3 − 8 = −5. Raised, it numbers the references.
  int n = 0;
  for (const auto& v : voyages) {
    std::string id = NewUuid(), now = NowIso();
    // Created some days before departure (the list shows the latest created first).
    std::string created = at(std::min(v.departure_hours - 72, n - 8));
    char reference[24];
    // The counter goes up here, after the creation time has used it, so the first reference is
    // V-26-0101 in 2026.
    std::snprintf(reference, sizeof reference, "V-%s-%04d", year.c_str(), 100 + ++n);
    std::string status = v.status;
    // A voyage that has started gets an actual departure equal to the planned one; a completed one
    // gets its arrival the same way.
    bool started = status == "in_progress" || status == "completed";
    // Constructing a value from a null pointer is avoided by testing it first; the result is NULL
    // in the database.
    auto text = [](const char* t) { return t ? db::Value(t) : db::Value(); };
    auto number = [](double d) { return d > 0 ? db::Value(d) : db::Value(); };
    // The row goes in with an empty month key, which the call after it sets from the stored dates.
    // The readings and stops below refer to this id, so this insert has to come first.
    c.Query(
        "INSERT INTO voyages (id, organization_id, reference, status, kind, boat_id, departure_port, departure_place_code, "
        "arrival_port, arrival_place_code, departure_planned_at, arrival_planned_at, departure_actual_at, arrival_actual_at, "
        "cargo_type, cargo_tonnage_planned, is_ballast, notes, fuel_tank_level_start_liters, fuel_tank_level_end_liters, "
        "engine_hours_start, engine_hours_end, cancel_reason, cancelled_at, month_key, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, FALSE, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)",
        {id, kShipownerId, reference, status, v.kind, v.boat_id, text(v.departure_port), text(v.departure_code),
         text(v.arrival_port), text(v.arrival_code), at(v.departure_hours), at(v.arrival_hours),
         started ? db::Value(at(v.departure_hours)) : db::Value(),
         status == "completed" ? db::Value(at(v.arrival_hours)) : db::Value(), text(v.cargo), number(v.tonnage),
         text(v.notes), number(v.fuel_start), number(v.fuel_end), number(v.hours_start), number(v.hours_end),
         status == "cancelled" ? db::Value("Bateau immobilisé en maintenance") : db::Value(),
         status == "cancelled" ? db::Value(now) : db::Value(), created, now});
    store::RefreshMonthKey(c, id);
    if (started) SeedVoyageReadings(c, journal, v, id, "start", at(v.departure_hours), v.fuel_start, v.hours_start, now);
    if (status == "completed") SeedVoyageReadings(c, journal, v, id, "end", at(v.arrival_hours), v.fuel_end, v.hours_end, now);
    // Departure was 26 hours ago, so + 30 puts the unloading 4 hours from now: the running voyage
    // still has a stop ahead. It takes 600 of the 2150 tonnes.
    if (status == "in_progress")
      SeedVoyageStop(c, id, 1, "unloading", "Port de Limay-Porcheville", at(v.departure_hours + 30), 600, now);
    // The voyage with an extra loading is recognised by the opening words of its note, so
    // rewording that note in the table would drop the stop. Null notes become empty text first, as
    // a string_view cannot be built from a null pointer.
    if (std::string_view(v.notes ? v.notes : "").starts_with("Chargement complémentaire"))
      SeedVoyageStop(c, id, 1, "loading", "Port de Limay-Porcheville", at(v.departure_hours + 10), 400, now);
    // Comes after the stops, so that the route can pass through them.
    RecomputeItinerary(c, network, kShipownerId, id);
  }
  // The completed voyages calibrate their boats' consumption, as an end does.
  VoyageConsumptionObservations observations;
  // A second pass, because calibration reads the closed voyages back from the database through the
  // observations object. The two completed voyages belong to different boats, so each of those
  // boats is calibrated once.
  for (const auto& v : voyages)
    if (std::string_view(v.status) == "completed") fleet::RecalibrateConsumption(c, kShipownerId, v.boat_id, observations);
}

}  // namespace halovarde::voyages
