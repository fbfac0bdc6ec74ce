// What the fleet reads from elsewhere, behind small interfaces so each source can be plugged in
// by its own subsystem (or a test) without the fleet knowing it:
//  - the outside registers queried by the MMSI / ENI look-up ("Registre ANFR", "AIS");
//  - the position subsystem (AIS static data, current position);
//  - consumption observations (closed voyages with their refills and readings; the voyages
//    subsystem's own source is plugged in by the App);
//  - the stock catalogue (items compatible with an equipment);
//  - listeners told when an engine is replaced (maintenance plans follow the new engine).
// Nothing plugged in means "not available": the look-up reports the source skipped, the
// position read-outs answer "no data yet", calibration finds no voyage, and no stock item is
// known. The App owns one set (App::ports) and hands it to the fleet module; plug in at
// start-up, before the service answers requests; reads are then lock-free.
#pragma once
#include <boost/json/object.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::providers {
class AiService;
}

namespace halovarde::fleet {

// ---- Outside registers ----

struct RegisterQuery {
  std::optional<std::string> mmsi;  // 9 digits
  std::optional<std::string> eni;   // 8 digits
};

enum class SourceStatus { kSuccess, kEmpty, kError };

struct RegisterAnswer {
  SourceStatus status = SourceStatus::kEmpty;
  // Boat fields found, named as the Boat record names them (`name`, `eni`, `mmsi`, `call_sign`,
  // `boat_type`, `construction_year`, `length_overall`, `beam_overall`, `draft_max`,
  // `deadweight_tonnage`, `flag_country_code`, `home_port`, `licensee_name`,
  // `licensee_attribution_date`), plus `current_destination`. Unknown names are dropped.
  boost::json::object fields;
  std::string reason;  // French, shown beside the source (errors, empty answers)
};

// One outside register. Called on a worker thread, never inside a database transaction; must
// return within `timeout` (the look-up records an error when it does not) and never throw for
// network trouble.
class RegisterSource {
 public:
  virtual ~RegisterSource() = default;
  virtual RegisterAnswer Lookup(const RegisterQuery& query, std::chrono::milliseconds timeout) = 0;
};

// ---- Position subsystem ----

struct AisStatic {
  std::optional<std::string> last_static_at;  // ISO-8601 UTC
  std::optional<std::string> mmsi, name, callsign, eni, ais_class;
  std::optional<int> imo, ship_type_code, inland_ship_type, hazard_cones;
  std::optional<double> length_meters, beam_meters, draught_meters;
  std::optional<bool> loaded;
};

// Something wrong with the boat's own transponder: "transponder_status_stale" (it reports moored
// while the boat moves, with `speed_kmh`) or "long_silence" (with `silence_seconds`).
struct TransponderWarning {
  std::string code;
  std::optional<double> speed_kmh;
  std::optional<std::int64_t> silence_seconds;
};

struct PositionFix {
  double latitude = 0, longitude = 0;
  std::optional<double> speed_knots, course_deg, heading_deg, accuracy_m;
  std::optional<int> navigation_status;  // AIS navigational status code
  std::optional<std::string> voyage_id;
  std::string source;  // "nmea_wifi", "aisstream", "tablet_gps", "lock_passage", "planned_route"
  int source_priority = 0;
  std::string recorded_at;  // ISO-8601 UTC
  bool stale = false;       // older than the position subsystem keeps a fix current
  std::vector<TransponderWarning> ais_warnings;
};

class PositionReader {
 public:
  virtual ~PositionReader() = default;
  // The latest AIS static message for the boat, or nothing when none was ever received.
  virtual std::optional<AisStatic> Static(db::Connection& conn, const std::string& organization_id,
                                          const std::string& boat_id) = 0;
  // The best current position of the boat, or nothing when none is known.
  virtual std::optional<PositionFix> Current(db::Connection& conn, const std::string& organization_id,
                                             const std::string& boat_id) = 0;
};

// ---- Consumption observations ----

// One closed voyage with what was measured of it. A voyage calibrates the model when its actual
// litres, engine hours and mean speed are all known; the others are still listed.
struct VoyageObservation {
  std::string voyage_id;
  std::string reference;
  std::string route;      // e.g. "Rouen → Gennevilliers"
  std::string closed_at;  // ISO-8601 UTC
  double actual_liters = 0;  // fuel used, from the tank readings and refills of the voyage; 0: unknown
  int refills = 0;           // fuel measurements that gave `actual_liters` (refills, or a gauge pair)
  double engine_hours = 0;   // engine running time over the voyage; 0: unknown
  std::optional<double> mean_speed_knots;  // speed over ground while under way
};

class ConsumptionObservations {
 public:
  virtual ~ConsumptionObservations() = default;
  // The boat's most recent closed voyages (newest first, at most `limit`).
  virtual std::vector<VoyageObservation> ClosedVoyages(db::Connection& conn, const std::string& organization_id,
                                                       const std::string& boat_id, int limit) = 0;
};

// ---- Stock catalogue ----

struct StockItem {
  std::string id;
  std::string reference;
  std::string name;
  std::optional<double> current_stock;
  std::string unit;
};

class ItemCatalog {
 public:
  virtual ~ItemCatalog() = default;
  // The organisation's live item with this id, or nothing.
  virtual std::optional<StockItem> Find(db::Connection& conn, const std::string& organization_id,
                                        const std::string& item_id) = 0;
};

// Called inside the replacement's transaction, on its connection.
using EngineReplacedListener = std::function<void(db::Connection& conn, const std::string& organization_id,
                                                  const std::string& old_engine_id,
                                                  const std::string& new_engine_id)>;

struct FleetProviders {
  std::shared_ptr<RegisterSource> anfr;  // "Registre ANFR", queried by ENI, else by MMSI
  std::shared_ptr<RegisterSource> ais;   // "AIS", queried by MMSI
  std::chrono::milliseconds source_timeout{8000};
  std::shared_ptr<PositionReader> positions;
  std::shared_ptr<ConsumptionObservations> observations;
  std::shared_ptr<ItemCatalog> items;
  std::vector<EngineReplacedListener> engine_replaced;
  // The AI service that reads datasheets (the App's; set before the routes are declared).
  providers::AiService* ai = nullptr;
};


}  // namespace halovarde::fleet
