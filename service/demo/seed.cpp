#include "demo/seed.h"

#include <boost/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <optional>

#include "auth/password.h"
#include "core/clock.h"
#include "core/ids.h"
#include "org/cli.h"
#include "org/organizations.h"
#include "org/users.h"
#include "reference/reference_service.h"
#include "voyages/itinerary.h"
#include "voyages/store.h"

namespace halovarde::demo {
namespace {
namespace json = boost::json;

void SeedOrganizations(db::Connection& c, const std::string& now) {
  struct Org {
    const char* id;
    const char* name;
    const char* type;
  };
  for (const Org& o : {Org{kShipownerId, "Transports Fluviaux de la Seine", "shipowner"},
                       Org{kAccountantFirmId, "Cabinet Delmas Expertise", "cabinet_comptable"},
                       Org{kCharterId, "Céréales du Bassin Parisien", "affreteur"}}) {
    c.Query("INSERT INTO organizations (id, name, type, default_locale, suspended, created_at, updated_at) "
            "VALUES (?, ?, ?, 'fr', FALSE, ?, ?)",
            {o.id, o.name, o.type, now, now});
    org::EnsureSystemRoles(c, o.id);
  }
}

void SeedPartners(db::Connection& c, const std::string& now) {
  struct Partner {
    const char* type;
    const char* name;
    const char* siren;
    const char* city;
    const char* industry;
  };
  for (const Partner& p : {Partner{"commissioner", "Fluvial Affrètement Services", "412345678", "Rouen", "commission de transport"},
                           Partner{"shipper", "Coopérative Agricole de la Brie", "387654321", "Nangis", "céréalier"},
                           Partner{"receiver", "Port Céréalier de Rouen", "301234567", "Rouen", "terminal céréalier"},
                           Partner{"shipper_receiver", "Granulats de l'Oise", "354321987", "Compiègne", "granulats"},
                           Partner{"shipper", "Ciments de Gennevilliers", "552100554", "Gennevilliers", "cimenterie"}})
    c.Query("INSERT INTO partners (id, organization_id, partner_type, name, siren, city, industry, country_code, "
            "is_charterer, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'FR', FALSE, TRUE, ?, ?)",
            {NewUuid(), kShipownerId, p.type, p.name, p.siren, p.city, p.industry, now, now});
}

struct DemoUser {
  const char* org_id;
  const char* role;
  const char* civility;
  const char* first_name;
  const char* last_name;
  const char* email;
};

// One member per base role at the shipowner, and one at each organisation beside it.
const std::vector<DemoUser>& DemoUsers() {
  static const std::vector<DemoUser> kUsers = {
      {kShipownerId, "org_owner", "Mme", "Hélène", "Marchand", "proprietaire@transports-seine.test"},
      {kShipownerId, "org_admin", "M", "Julien", "Roussel", "admin@transports-seine.test"},
      {kShipownerId, "manager", "Mme", "Claire", "Fontaine", "gestionnaire@transports-seine.test"},
      {kShipownerId, "batelier", "M", "Patrick", "Delorme", "batelier@transports-seine.test"},
      {kShipownerId, "capitaine", "M", "Yannick", "Le Goff", "capitaine@transports-seine.test"},
      {kShipownerId, "timonier", "M", "Karim", "Benali", "timonier@transports-seine.test"},
      {kShipownerId, "matelot", "M", "Lucas", "Moreau", "matelot@transports-seine.test"},
      {kShipownerId, "accountant", "Mme", "Sophie", "Garnier", "comptable@transports-seine.test"},
      {kShipownerId, "viewer", "Mx", "Camille", "Petit", "lecteur@transports-seine.test"},
      {kAccountantFirmId, "accountant", "Mme", "Isabelle", "Delmas", "isabelle.delmas@cabinet-delmas.test"},
      {kCharterId, "org_owner", "M", "Olivier", "Baudry", "olivier.baudry@cereales-bassin.test"},
  };
  return kUsers;
}

const char* OrgName(const std::string& id) {
  if (id == kShipownerId) return "Transports Fluviaux de la Seine (armateur)";
  if (id == kAccountantFirmId) return "Cabinet Delmas Expertise (cabinet comptable)";
  return "Céréales du Bassin Parisien (affréteur)";
}

// Prints the demo sign-ins with the password set in this run for each (empty: unchanged).
void PrintLogins(const std::vector<std::string>& passwords, bool shared) {
  bool any_unchanged = std::any_of(passwords.begin(), passwords.end(), [](auto& p) { return p.empty(); });
  std::cout << "\nDemo sign-ins";
  if (any_unchanged)
    std::cout << " (passwords not shown were set earlier; `halovarde-service seed-demo --reset-passwords` sets new ones)";
  else if (!shared)
    std::cout << " (generated passwords, shown once)";
  std::cout << ":\n";
  std::string current_org;
  for (std::size_t i = 0; i < DemoUsers().size(); ++i) {
    const auto& u = DemoUsers()[i];
    if (current_org != u.org_id) {
      current_org = u.org_id;
      std::cout << "  " << OrgName(current_org) << "\n";
    }
    std::cout << "    " << std::left << std::setw(12) << u.role << std::setw(40) << u.email;
    if (!passwords[i].empty()) std::cout << (shared ? "(the password given)" : passwords[i]);
    std::cout << "\n";
  }
  std::cout << std::endl;
}

// Creates the demo members that are missing and, with `renew`, sets new passwords for the others.
// Returns the password set for each member, empty where it was left unchanged.
std::vector<std::string> SeedMembers(db::Connection& c, const std::optional<std::string>& shared, bool renew) {
  std::vector<std::string> set;
  for (const auto& d : DemoUsers()) {
    auto existing = org::FindUserByEmail(c, d.email);
    if (existing && !renew) {
      set.emplace_back();
      continue;
    }
    std::string password = shared ? *shared : auth::GeneratePassword();
    if (existing) {
      org::SetPasswordHash(c, existing->id, auth::HashPassword(password));
    } else {
      org::NewUser u;
      u.organization_id = d.org_id;
      u.email = d.email;
      u.civility = d.civility;
      u.first_name = d.first_name;
      u.last_name = d.last_name;
      u.role = d.role;
      u.password_hash = auth::HashPassword(password);
      org::CreateUser(c, u);
    }
    set.push_back(password);
  }
  return set;
}

// ---- Fleet: boats with their engines, readings, equipment and used-oil log ----

struct DemoBoat {
  const char* id;
  const char* name;
  const char* type;
  const char* status;
  const char* eni;
  const char* mmsi;  // nullptr for barges
  const char* call_sign;
  int year;
  double length, beam, draft, deadweight;
  int height_cm;
  int raised_cm;  // 0: fixed wheelhouse
  const char* home_port;
  int inland_type;
  const char* engine_brand;
  const char* engine_model;
  double power_hp;
  const char* capacity;  // cargo capacity table (JSON) or nullptr
};

struct DemoEngine {
  const char* id;  // nullptr: generated
  const char* boat_id;
  const char* label;
  bool propulsion, main;
  const char* brand;
  const char* model;
  double power_hp, power_kw;  // 0: unknown
  const char* serial;
  const char* commissioned;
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
    bool barge = std::string_view(b.type) == "barge";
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
  auto opt = [](double v) { return v > 0 ? db::Value(v) : db::Value(); };
  // Read this morning, yet never after the moment of seeding (a later-dated reading would
  // refuse every reading taken now).
  std::string read_at = FormatIso(*ParseIso(now) - std::chrono::hours(2));
  auto created = *ParseIso(now);
  for (const auto& e : engines) {
    std::string id = e.id ? e.id : NewUuid();
    created += std::chrono::seconds(1);  // lists keep the order engines are given here
    std::string created_at = FormatIso(created);
    c.Query("INSERT INTO boat_engines (id, organization_id, boat_id, label, is_propulsion, tracks_hours, is_main, brand, "
            "model, power_hp, power_kw, serial_number, commissioning_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, kShipownerId, e.boat_id, e.label, e.propulsion, e.hours > 0, e.main, e.brand, e.model, opt(e.power_hp),
             opt(e.power_kw), e.serial, e.commissioned, created_at, created_at});
    if (e.hours <= 0) continue;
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
    const char* next_inspection;
  };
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
    const char* date;
    const char* type;
    double quantity;
    const char* unit;
    const char* station;
    const char* place;
    const char* reference;
  };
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

void SeedFleet(db::Connection& c, const std::string& now) {
  SeedBoats(c, now);
  SeedEngines(c, now);
  SeedEquipmentAndOilLog(c, now);
}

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

void SeedVoyageStop(db::Connection& c, const std::string& voyage_id, int sequence, const char* type, const char* port,
                    const db::Value& planned_at, double tonnage, const std::string& now) {
  c.Query("INSERT INTO voyage_stops (id, organization_id, voyage_id, sequence, stop_type, port, planned_at, cargo_tonnage_t, "
          "loi_planche_hours, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {NewUuid(), kShipownerId, voyage_id, sequence, type, port, planned_at,
           tonnage > 0 ? db::Value(tonnage) : db::Value(), std::string_view(type) == "transit" ? db::Value() : db::Value(12.0),
           now, now});
}

void SeedVoyageReadings(db::Connection& c, const DemoVoyage& v, const std::string& id, const char* phase,
                        const std::string& at, double fuel, double hours, const std::string& now) {
  json::array readings;
  if (v.engine_id && hours > 0) {
    c.Query("INSERT INTO voyage_engine_readings (voyage_id, boat_engine_id, phase, hours) VALUES (?, ?, ?, ?)",
            {id, v.engine_id, phase, hours});
    c.Query("INSERT INTO engine_readings (id, organization_id, engine_id, hours, recorded_at, source, voyage_id, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {NewUuid(), kShipownerId, v.engine_id, hours, at, std::string("voyage_") + phase, id, now});
    readings.push_back({{"boat_engine_id", v.engine_id}, {"hours", hours}});
  }
  c.Query("INSERT INTO voyage_events (id, organization_id, voyage_id, event_type, event_at, fuel_tank_level_liters, "
          "engine_hours, engine_readings, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {NewUuid(), kShipownerId, id, std::string("voyage_") + phase, at, fuel > 0 ? db::Value(fuel) : db::Value(),
           hours > 0 ? db::Value(hours) : db::Value(), json::serialize(readings), now});
}

void SeedVoyages(db::Connection& c) {
  // The seed command runs without the service's start-up: the network is read here.
  if (reference::CurrentNetwork()->dataset().locks.empty()) reference::ReloadNetwork(c);
  auto base = std::chrono::time_point_cast<std::chrono::hours>(std::chrono::system_clock::now());
  auto at = [&](int hours) { return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(base + std::chrono::hours(hours))); };
  const char* main_conflans = nullptr;
  auto engine = c.Query("SELECT id FROM boat_engines WHERE boat_id = ? AND is_main = TRUE", {kBoatConflansId});
  std::string conflans_engine = engine.empty() ? "" : engine.rows[0]["id"].AsString();
  if (!conflans_engine.empty()) main_conflans = conflans_engine.c_str();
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
  };
  std::string year = NowIso().substr(2, 2);
  int n = 0;
  for (const auto& v : voyages) {
    std::string id = NewUuid(), now = NowIso();
    // Created some days before departure (the list shows the latest created first).
    std::string created = at(std::min(v.departure_hours - 72, n - 8));
    char reference[24];
    std::snprintf(reference, sizeof reference, "V-%s-%04d", year.c_str(), 100 + ++n);
    std::string status = v.status;
    bool started = status == "in_progress" || status == "completed";
    auto text = [](const char* t) { return t ? db::Value(t) : db::Value(); };
    auto number = [](double d) { return d > 0 ? db::Value(d) : db::Value(); };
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
    voyages::store::RefreshMonthKey(c, id);
    if (started) SeedVoyageReadings(c, v, id, "start", at(v.departure_hours), v.fuel_start, v.hours_start, now);
    if (status == "completed") SeedVoyageReadings(c, v, id, "end", at(v.arrival_hours), v.fuel_end, v.hours_end, now);
    if (status == "in_progress")
      SeedVoyageStop(c, id, 1, "unloading", "Port de Limay-Porcheville", at(v.departure_hours + 30), 600, now);
    if (std::string_view(v.notes ? v.notes : "").starts_with("Chargement complémentaire"))
      SeedVoyageStop(c, id, 1, "loading", "Port de Limay-Porcheville", at(v.departure_hours + 10), 400, now);
    voyages::RecomputeItinerary(c, kShipownerId, id);
  }
}

}  // namespace

int SeedDemo(db::Database& database, const std::vector<std::string>& args) {
  bool password_stdin = false, reset = false;
  for (const auto& a : args) {
    if (a == "--password-stdin") password_stdin = true;
    else if (a == "--reset-passwords") reset = true;
    else {
      std::cerr << "seed-demo: unexpected argument: " << a << "\n";
      return 2;
    }
  }
  std::optional<std::string> shared;
  try {
    if (password_stdin) shared = org::ReadPasswordLine(std::cin);
  } catch (const std::exception& e) {
    std::cerr << "seed-demo: " << e.what() << "\n";
    return 1;
  }
  auto conn = database.Acquire();
  db::Transaction tx(*conn, true);
  bool fresh = conn->Query("SELECT 1 FROM organizations WHERE id = ?", {kShipownerId}).empty();
  if (fresh) {
    std::string now = NowIso();
    SeedOrganizations(*conn, now);
    SeedPartners(*conn, now);
    SeedFleet(*conn, now);
    SeedVoyages(*conn);
  } else {
    // Organisations seeded before they had members get their roles and members now.
    for (const char* id : {kShipownerId, kAccountantFirmId, kCharterId}) org::EnsureSystemRoles(*conn, id);
    // A demo seeded before the fleet existed gets its boats now.
    if (conn->Query("SELECT 1 FROM boats WHERE id = ?", {kBoatVaillantId}).empty()) SeedFleet(*conn, NowIso());
    // … and its voyages.
    if (conn->Query("SELECT 1 FROM voyages WHERE organization_id = ?", {kShipownerId}).empty()) SeedVoyages(*conn);
  }
  auto passwords = SeedMembers(*conn, shared, reset || password_stdin);
  tx.Commit();
  spdlog::info(fresh ? "demo organisations created" : "demo data already present");
  PrintLogins(passwords, shared.has_value());
  return 0;
}

}  // namespace halovarde::demo
