/*
 * Writes a fixed set of sample boats, engines, counter readings, equipment and waste deliveries
 * straight into the database, all for the one organisation kShipownerId. The rows stand in small
 * tables where nullptr or 0 marks an absent value, stored as SQL NULL. Boats go first, because the
 * later rows point to them by constant id. The inserts do not pass through the API's checks, so
 * the tables themselves must respect rules such as one main engine per boat. Creation and reading
 * times derive from `now`, which must be a valid ISO timestamp.
 */
#include "fleet/demo.h"

#include <chrono>
#include <string_view>

#include "core/clock.h"
#include "core/ids.h"
#include "demo/ids.h"

namespace halovarde::fleet {
using namespace demo;

namespace {

// ---- Fleet: boats with their engines, readings, equipment and used-oil log ----

struct DemoBoat {
  // A constant from demo/ids.h, so the engine, equipment and delivery rows below can name the same
  // boat.
  const char* id;
  const char* name;
  // Compared word for word with "barge" in SeedBoats, which decides several columns that stay
  // NULL.
  const char* type;
  const char* status;
  const char* eni;
  const char* mmsi;  // nullptr for barges
  const char* call_sign;
  int year;
  // Lengths are in metres and deadweight in tonnes. A deadweight of 0 is stored as NULL, as for
  // the pusher Oise.
  double length, beam, draft, deadweight;
  // 0 is stored as NULL, as for the two barges.
  int height_cm;
  // Also sets wheelhouse_retractable: Le Vaillant's 780 gives TRUE and 780, Marie-Jo's 0 gives
  // FALSE and NULL.
  int raised_cm;  // 0: fixed wheelhouse
  const char* home_port;
  int inland_type;
  const char* engine_brand;
  const char* engine_model;
  // The propulsion engines taken together, kept in step with the engine table by hand: Le
  // Vaillant's two at 700 hp make 1400, and Oise's two at 600 kW make 1200 x 1.36 = 1632. Le
  // Vaillant's bow thruster and generator are not counted.
  double power_hp;
  // In the tables given, the last row is the full load: Le Vaillant's ends at 3.5 m and 3050 t of
  // vrac_t, the same as its draft and deadweight.
  const char* capacity;  // cargo capacity table (JSON) or nullptr
};

// One engine of a boat in SeedBoats. The barges have none.
struct DemoEngine {
  const char* id;  // nullptr: generated
  const char* boat_id;
  const char* label;
  // Each boat with engines has exactly one marked main; where two propel the boat, it is the port
  // one. A second mark would break the rule that ClearMainIfClaimed keeps for the API.
  bool propulsion, main;
  const char* brand;
  const char* model;
  // Each row gives one of the two, and the other is stored as NULL instead of being converted: 700
  // hp leaves power_kw empty.
  double power_hp, power_kw;  // 0: unknown
  const char* serial;
  const char* commissioned;
  // A value above 0 also sets tracks_hours, so the flag and the first reading cannot disagree.
  double hours;  // last reading; 0: no counter
};

void SeedBoats(db::Connection& c, const std::string& now) {
  const DemoBoat boats[] = {
      {kBoatVaillantId, "Le Vaillant", "automoteur", "active", "01823456", "226012340", "FMVA", 2008, 110, 11.4, 3.5, 3050,
       520, 780, "Rouen", 8010, "Caterpillar", "3508", 1400,
       R"([{"tirant_eau_m":2.0,"vrac_t":1650,"cereales_t":1500,"farine_t":1300,"ferrailles_t":1400},)"
       R"({"tirant_eau_m":2.5,"vrac_t":2200,"cereales_t":2000,"farine_t":1750,"ferrailles_t":1850},)"
       R"({"tirant_eau_m":3.0,"vrac_t":2650,"cereales_t":2450,"farine_t":2100,"ferrailles_t":2250},)"
       R"({"tirant_eau_m":3.5,"vrac_t":3050,"cereales_t":2800,"farine_t":2400,"ferrailles_t":2600}])"},
      {kBoatConflansId, "Ville de Conflans", "automoteur", "active", "01002345", "226005670", "FMCF", 1962, 38.5, 5.05, 2.2,
       360, 350, 0, "Conflans-Sainte-Honorine", 8010, "DAF", "DKA 1160", 240,
       R"([{"tirant_eau_m":1.8,"vrac_t":250,"cereales_t":230,"farine_t":200,"ferrailles_t":210},)"
       R"({"tirant_eau_m":2.2,"vrac_t":360,"cereales_t":330,"farine_t":290,"ferrailles_t":300}])"},
      {kBoatMarieJoId, "Marie-Jo", "automoteur", "maintenance", "01012873", "226004410", "FMMJ", 1975, 55, 6.6, 2.5, 650,
       420, 0, "Compiègne", 8010, "ABC", "6DZC", 449, nullptr},
      {kBoatOiseId, "Oise", "pousseur", "active", "01823999", "226013780", "FMOI", 1998, 25, 10, 1.8, 0, 610, 0,
       "Gennevilliers", 8430, "Mitsubishi", "S6R2", 1632, nullptr},
      {kBargeSeine12Id, "Seine 12", "barge", "active", "01850012", nullptr, nullptr, 2001, 76.5, 11.4, 3.5, 2500, 0, 0,
       "Gennevilliers", 8150, nullptr, nullptr, 0, nullptr},
      {kBargeSeine14Id, "Seine 14", "barge", "laid_up", "01850014", nullptr, nullptr, 2003, 76.5, 11.4, 3.5, 2500, 0, 0,
       "Gennevilliers", 8150, nullptr, nullptr, 0, nullptr},
  };
  for (const auto& b : boats) {
    // A barge gets no fuel type, licensee or attribution date; the other types get the same fixed
    // values for all three.
    bool barge = std::string_view(b.type) == "barge";
    // Values are bound by position, so a new column needs the same place in the column list, the
    // marks and the values. The flag country and euris_position_fallback are written in the SQL
    // text and take no value from the list.
    c.Query("INSERT INTO boats (id, organization_id, name, eni, mmsi, call_sign, boat_type, status, construction_year, "
            "length_overall, beam_overall, draft_max, deadweight_tonnage, height_above_keel_cm, wheelhouse_retractable, "
            "height_above_keel_raised_cm, home_port, flag_country_code, inland_vessel_type, euris_position_fallback, "
            "engine_brand, engine_model, engine_power_hp, fuel_type, cargo_capacity_table, licensee_name, "
            "licensee_attribution_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "'FR', ?, FALSE, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {b.id, kShipownerId, b.name, b.eni, b.mmsi ? db::Value(b.mmsi) : db::Value(), b.call_sign ? db::Value(b.call_sign) : db::Value(),
             b.type, b.status, b.year, b.length, b.beam, b.draft, b.deadweight > 0 ? db::Value(b.deadweight) : db::Value(),
             b.height_cm > 0 ? db::Value(b.height_cm) : db::Value(), b.raised_cm > 0,
             b.raised_cm > 0 ? db::Value(b.raised_cm) : db::Value(), b.home_port, b.inland_type,
             b.engine_brand ? db::Value(b.engine_brand) : db::Value(), b.engine_model ? db::Value(b.engine_model) : db::Value(),
             b.power_hp > 0 ? db::Value(b.power_hp) : db::Value(), barge ? db::Value() : db::Value("gazole"),
             b.capacity ? db::Value(b.capacity) : db::Value(), barge ? db::Value() : db::Value("Transports Fluviaux de la Seine"),
             barge ? db::Value() : db::Value("2019-04-12"), now, now});
  }
}

void SeedEngines(db::Connection& c, const std::string& now) {
  const DemoEngine engines[] = {
      {kEngineVaillantPortId, kBoatVaillantId, "Moteur bâbord", true, true, "Caterpillar", "3508", 700, 0, "CAT3508-4Z1187",
       "2008-03-01", 38250.5},
      {nullptr, kBoatVaillantId, "Moteur tribord", true, false, "Caterpillar", "3508", 700, 0, "CAT3508-4Z1188", "2008-03-01", 38190},
      {nullptr, kBoatVaillantId, "Propulseur d'étrave", false, false, "Volvo Penta", "D13", 0, 368, "VP-D13-220871",
       "2012-05-15", 6420},
      {nullptr, kBoatVaillantId, "Groupe électrogène", false, false, "Cummins", "6BT5.9", 0, 80, "CU-46119802", "2008-03-01", 21480},
      {nullptr, kBoatConflansId, "Moteur principal", true, true, "DAF", "DKA 1160", 240, 0, "DAF-1160-77231", "1994-09-01", 61230},
      {nullptr, kBoatMarieJoId, "Moteur principal", true, true, "ABC", "6DZC", 0, 330, "ABC-6DZC-1031", "2001-02-01", 44800},
      {nullptr, kBoatOiseId, "Moteur bâbord", true, true, "Mitsubishi", "S6R2", 0, 600, "MHI-S6R2-30551", "2010-06-01", 29870},
      {nullptr, kBoatOiseId, "Moteur tribord", true, false, "Mitsubishi", "S6R2", 0, 600, "MHI-S6R2-30552", "2010-06-01", 29855},
  };
  // Turns the table's 0 for an unknown power into NULL, so that it is not stored as a real 0.
  auto opt = [](double v) { return v > 0 ? db::Value(v) : db::Value(); };
  // Read this morning, yet never after the moment of seeding (a later-dated reading would
  // refuse every reading taken now).
  std::string read_at = FormatIso(*ParseIso(now) - std::chrono::hours(2));
  // Moves on by one second per engine: Le Vaillant's four get now + 1 s to now + 4 s, and the last
  // row now + 8 s. The engine list sorts on created_at, and equal times would leave the order
  // open.
  auto created = *ParseIso(now);
  for (const auto& e : engines) {
    // Kept in a variable because the reading below must carry the same id.
    std::string id = e.id ? e.id : NewUuid();
    created += std::chrono::seconds(1);  // lists keep the order engines are given here
    std::string created_at = FormatIso(created);
    c.Query("INSERT INTO boat_engines (id, organization_id, boat_id, label, is_propulsion, tracks_hours, is_main, brand, "
            "model, power_hp, power_kw, serial_number, commissioning_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, kShipownerId, e.boat_id, e.label, e.propulsion, e.hours > 0, e.main, e.brand, e.model, opt(e.power_hp),
             opt(e.power_kw), e.serial, e.commissioned, created_at, created_at});
    if (e.hours <= 0) continue;
    // Each engine gets a single reading, so there is no neighbour it could contradict. It counts
    // as taken two hours before `now` but created at `now`.
    c.Query("INSERT INTO engine_readings (id, organization_id, engine_id, hours, recorded_at, source, created_at) "
            "VALUES (?, ?, ?, ?, ?, 'manual', ?)",
            {NewUuid(), kShipownerId, id, e.hours, read_at, now});
  }
}

void SeedEquipmentAndOilLog(db::Connection& c, const std::string& now) {
  struct Equipment {
    const char* boat_id;
    const char* name;
    const char* category;
    const char* status;
    const char* manufacturer;
    const char* model;
    // Fixed text, unlike the times built from `now`: it does not move with the day of seeding, so
    // inspections fall due as time passes.
    const char* next_inspection;
  };
  // The ids are generated on each run, so no other demo data can refer to these rows by a
  // constant.
  for (const Equipment& e : {Equipment{kBoatVaillantId, "Pompe de cale avant", "pump", "operational", "Azcue", "BT-40", "2027-03-01"},
                             Equipment{kBoatVaillantId, "Radar", "navigation", "operational", "Furuno", "FAR-2117", "2027-01-15"},
                             Equipment{kBoatVaillantId, "Treuil d'ancre arrière", "hydraulic", "maintenance_needed", "Hatlapa", "AW-12", "2026-12-20"},
                             Equipment{kBoatVaillantId, "Extincteurs salle des machines", "safety", "operational", "Sicli", "CO2 5 kg", "2027-02-01"},
                             Equipment{kBoatConflansId, "Pompe de cale", "pump", "operational", "Jabsco", "34600", "2027-05-01"}})
    c.Query("INSERT INTO equipments (id, organization_id, boat_id, name, category, status, manufacturer, model, "
            "next_inspection_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {NewUuid(), kShipownerId, e.boat_id, e.name, e.category, e.status, e.manufacturer, e.model, e.next_inspection, now, now});
  struct Delivery {
    const char* boat_id;
    // Also fixed text, so the log does not shift with `now`.
    const char* date;
    const char* type;
    // Only has a meaning together with unit: 240 l, 1.8 m3 and 6 kg cannot be added up.
    double quantity;
    const char* unit;
    const char* station;
    const char* place;
    const char* reference;
  };
  // station_stamped is TRUE in the SQL text, so a delivery without a stamp would need a field of
  // its own in the struct.
  for (const Delivery& d : {Delivery{kBoatVaillantId, "2026-10-14", "used_oil", 240, "l", "Station de déshuilage du Port de Rouen",
                                     "Rouen – Grand-Couronne", "CDNI-R-2026-0418"},
                            Delivery{kBoatVaillantId, "2026-11-20", "bilge_water", 1.8, "m3", "Station de réception de Gennevilliers",
                                     "Gennevilliers – darse 3", "CDNI-G-2026-1187"},
                            Delivery{kBoatConflansId, "2026-09-03", "oil_filters", 6, "kg", "Station de réception de Gennevilliers",
                                     "Gennevilliers – darse 3", "CDNI-G-2026-0954"}})
    c.Query("INSERT INTO oil_waste_deliveries (id, organization_id, boat_id, delivery_date, waste_type, quantity, unit, "
            "station_name, location, confirmation_reference, station_stamped, created_at, updated_at) VALUES (?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, TRUE, ?, ?)",
            {NewUuid(), kShipownerId, d.boat_id, d.date, d.type, d.quantity, d.unit, d.station, d.place, d.reference, now, now});
}

}  // namespace

// Passes one `now` to the three steps, so their rows agree on the time. No transaction is opened
// here; a caller that wants all or nothing must hold one. The boat ids are the same on each run,
// so the data must not hold these boats yet.
void SeedDemoFleet(db::Connection& c, const std::string& now) {
  SeedBoats(c, now);
  SeedEngines(c, now);
  SeedEquipmentAndOilLog(c, now);
}

}  // namespace halovarde::fleet
