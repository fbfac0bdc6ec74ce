/*
 * Answers other subsystems' questions about boats and engines with direct SQL, and turns a refused
 * reading into an HTTP error. The reads keep no state between calls and filter on the organisation
 * in the query itself, so a foreign id looks the same as an unknown one. Whether deleted boats
 * count differs from one function to the next: BoatExists leaves them out, while the summaries and
 * dimensions keep them.
 */
#include "fleet/fleet.h"

#include <boost/json.hpp>

namespace halovarde::fleet {
namespace {

// Keeps "not recorded" apart from a real 0, which a plain AsDouble could blur.
std::optional<double> OptionalNumber(const db::Value& v) {
  if (v.IsNull()) return std::nullopt;
  return v.AsDouble();
}

}  // namespace

bool BoatExists(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  return !conn.Query("SELECT 1 FROM boats WHERE id = ? AND organization_id = ? AND deleted_at IS NULL", {boat_id, org})
              .empty();
}

// Filters on the id alone, so the caller must have checked the organisation. An unknown id locks
// nothing and raises no error.
void LockBoat(db::Connection& conn, const std::string& boat_id) {
  if (conn.engine() == db::Engine::kPostgres) conn.Query("SELECT id FROM boats WHERE id = ? FOR UPDATE", {boat_id});
}

std::map<std::string, BoatSummary> BoatSummaries(db::Connection& conn, const std::string& org,
                                                 const std::vector<std::string>& ids) {
  std::map<std::string, BoatSummary> out;
  for (const auto& id : ids) {
    // Voyages often share a boat: ids A, B, A cost two queries when both are found.
    if (out.contains(id)) continue;
    auto rows = conn.Query("SELECT id, name, eni, boat_type FROM boats WHERE id = ? AND organization_id = ?", {id, org});
    if (rows.empty()) continue;
    const auto& r = rows.rows[0];
    out[id] = {r["id"].AsString(), r["name"].AsString(), r["eni"].AsString(), r["boat_type"].AsString()};
  }
  return out;
}

std::optional<BoatDimensions> FindBoatDimensions(db::Connection& conn, const std::string& org,
                                                 const std::string& boat_id) {
  auto rows = conn.Query(
      "SELECT length_overall, beam_overall, draft_max, height_above_keel_cm, cargo_capacity_table FROM boats "
      "WHERE id = ? AND organization_id = ?",
      {boat_id, org});
  if (rows.empty()) return std::nullopt;
  const auto& r = rows.rows[0];
  return BoatDimensions{.length_m = OptionalNumber(r["length_overall"]),
                        .beam_m = OptionalNumber(r["beam_overall"]),
                        .draught_max_m = OptionalNumber(r["draft_max"]),
                        .height_above_keel_cm = OptionalNumber(r["height_above_keel_cm"]),
                        .cargo_capacity_table = r["cargo_capacity_table"].AsString()};
}

std::vector<CountingEngine> CountingEngines(db::Connection& conn, const std::string& org,
                                            const std::string& boat_id) {
  std::vector<CountingEngine> out;
  // The highest reading comes from a subquery so that an engine without readings stays in the
  // list: MAX over no rows is NULL, which becomes an absent last_hours. Readings of 1200 and
  // 1250.5 give 1250.5.
  for (const auto& r : conn.Query("SELECT e.id, e.label, e.is_main, (SELECT MAX(hours) FROM engine_readings er "
                                  "WHERE er.engine_id = e.id) AS last_hours FROM boat_engines e "
                                  "WHERE e.boat_id = ? AND e.organization_id = ? AND e.deleted_at IS NULL "
                                  "AND e.archived_at IS NULL AND e.tracks_hours = TRUE ORDER BY e.created_at",
                                  {boat_id, org})
                           .rows)
    out.push_back({r["id"].AsString(), r["label"].AsString(), r["is_main"].AsBool(), OptionalNumber(r["last_hours"])});
  return out;
}

// Unlike CountingEngines, this doesn't test tracks_hours: a main engine whose counter was switched
// off still reports its highest stored reading.
std::optional<double> MainEngineHours(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto rows = conn.Query(
      "SELECT MAX(er.hours) AS h FROM engine_readings er JOIN boat_engines e ON e.id = er.engine_id "
      "WHERE e.boat_id = ? AND e.organization_id = ? AND e.is_main = TRUE AND e.deleted_at IS NULL "
      "AND e.archived_at IS NULL",
      {boat_id, org});
  if (rows.empty()) return std::nullopt;
  // An aggregate without GROUP BY yields one row even when nothing matches, so "no main engine"
  // and "no reading yet" both arrive here as NULL.
  return OptionalNumber(rows.rows[0]["h"]);
}

// Builds the error and returns it; throwing is left to the caller.
http::ApiError RefusalAsApiError(const ReadingRefused& refused) {
  switch (refused.reason) {
    case ReadingRefusal::kUnknownEngine: return http::ApiError::NotFound();
    case ReadingRefusal::kArchived:
    case ReadingRefusal::kWithoutCounter: return http::ApiError::Conflict(refused.code, refused.message);
    case ReadingRefusal::kOutOfOrder: break;
  }
  http::FieldErrors errors;
  // A reading that breaks both neighbours carries two messages, and both are listed under `hours`.
  for (const auto& m : refused.messages) errors.Add("hours", m);
  return errors.ToError();
}

}  // namespace halovarde::fleet
