// What other subsystems may know and change of a voyage: typed reads of the voyage, its planned
// locks, route and stops, and the few writes the voyage's journal carries to it. Other
// subsystems never query the voyages tables themselves; they call these.
//
// Every function is scoped by organisation: another organisation's voyage is absent.
#pragma once
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/db/database.h"

namespace halovarde::voyages {

// The voyages row (columns as the voyage answer names them), or nothing.
std::optional<db::Row> FindVoyageRow(db::Connection& conn, const std::string& org, const std::string& id);
// The voyage as GET /api/voyages/{id} answers it.
boost::json::object VoyageAnswer(db::Connection& conn, const std::string& org, const std::string& id);

// The boat's voyage of that status started or created last, or nothing.
std::optional<std::string> LatestVoyageId(db::Connection& conn, const std::string& org, const std::string& boat_id,
                                          const std::string& status);

// The boat's voyages that ran (started, and not ended before `from`) within [from, to), ISO-8601
// instants, by start.
std::vector<std::string> VoyageIdsOfBoatBetween(db::Connection& conn, const std::string& org,
                                                const std::string& boat_id, const std::string& from,
                                                const std::string& to);

struct PlannedLockView {
  std::string id, name, isrs;  // isrs "" for a lock typed by hand
  std::optional<std::string> waterway, lock_ref_id, eta_planned;
  std::optional<int> segment_index;
  std::optional<double> distance_from_start_km;
};
// The planned locks in route order.
std::vector<PlannedLockView> PlannedLocksOf(db::Connection& conn, const std::string& org, const std::string& voyage_id);

struct RouteView {
  std::string engine;
  std::optional<double> distance_km, duration_minutes;
  bool ok = false;
  std::string error_message;
  std::int64_t locks_count = 0;
  boost::json::value boat_dimensions;  // length_m, beam_m, draught_m, air_draught_m the route was computed with
  boost::json::value route;            // the planner's answer as stored (null when none)
};
// The last computed route, or nothing.
std::optional<RouteView> RouteOf(db::Connection& conn, const std::string& org, const std::string& voyage_id);

struct StopView {
  std::string id, stop_type, port;
  std::optional<std::string> actual_at, planned_at;
};
// The stops by sequence.
std::vector<StopView> StopsOf(db::Connection& conn, const std::string& org, const std::string& voyage_id);

// Carries an edited start or end (`phase` "start"/"end") to the voyage: the instant (departure or
// arrival actual), the tank level, the main hours and the per-engine readings (boat_engine_id,
// hours) as now recorded on the journal.
struct PhaseEdit {
  std::string at;
  std::optional<double> fuel, main_hours;
  std::vector<std::pair<std::string, double>> engines;
};
void ApplyPhaseEdit(db::Connection& conn, const std::string& voyage_id, const std::string& phase, const PhaseEdit& edit);

// Records the captain of record (the crew relay).
void SetCaptain(db::Connection& conn, const std::string& voyage_id, const std::string& user_id);

// Queues the live `voyage_changed` event to the caller's organisation (sent once the request's
// transaction commits).
void PublishVoyageChanged(Context& ctx, const std::string& id, const std::string& what);

}  // namespace halovarde::voyages
