/*
 * Reads and writes voyages and the rows that hang on them: stops, planned locks, the computed
 * route and engine readings. The caller passes the connection, and where several statements must
 * land together it has to provide the transaction. Several writes filter on a row's id alone, so
 * the caller must first have found that row under its organization. A change raises
 * itinerary_version; ReadPlanFacts takes that number along with the facts and ReplaceItinerary
 * stores it as the computed version, which shows whether the result is still current. Writes that
 * can touch a voyage's dates end with RefreshMonthKey.
 */
#include "voyages/store.h"

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/db/dialect.h"
#include "core/db/statements.h"
#include "core/ids.h"
#include "fleet/fleet.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages::store {
namespace {

// Keeps a missing measure apart from a measured 0, so an unread tank does not pass for an empty
// one.
std::optional<double> Opt(const db::Value& v) {
  if (v.IsNull()) return std::nullopt;
  return v.AsDouble();
}

// Stores empty text as NULL, so that "no reason" or "no error" has one form in the columns written
// through it.
db::Value OrNull(const std::string& text) { return text.empty() ? db::Value() : db::Value(text); }

// Takes the first row and drops the rest, so a query that can match several rows needs an ORDER BY
// to make the choice definite.
std::optional<db::Row> First(db::Result&& result) {
  if (result.empty()) return std::nullopt;
  return std::move(result.rows[0]);
}

}  // namespace

// ---- voyages ----

namespace {

// The voyages with their boats' copies (one read of the fleet for all).
std::vector<VoyageRecord> WithBoats(db::Connection& conn, const std::string& org, std::vector<db::Row> rows) {
  // A boat with several voyages appears here several times; the map that comes back is looked up
  // once per voyage.
  std::vector<std::string> boat_ids;
  for (const auto& r : rows) boat_ids.push_back(r["boat_id"].AsString());
  auto boats = fleet::BoatSummaries(conn, org, boat_ids);
  std::vector<VoyageRecord> out;
  for (auto& r : rows) {
    // A boat that is not found leaves the copies at their defaults and the voyage is still
    // returned. The result thus has one record per row, in the order of the rows, which the
    // callers that take front() rely on.
    BoatCopies copies;
    if (auto it = boats.find(r["boat_id"].AsString()); it != boats.end())
      copies = {it->second.name, OrNull(it->second.eni), it->second.boat_type};
    out.push_back({std::move(r), std::move(copies)});
  }
  return out;
}

// The WHERE clause of a list (over `voyages v`) and its parameters.
std::pair<std::string, db::Params> ListWhere(const std::string& org, const VoyageFilter& f) {
  // Each condition is added together with its parameter, so the marks and values stay in the same
  // order. With a boat and a month but no status the parameters are org, boat, month.
  std::string where = "WHERE v.organization_id = ?";
  db::Params params{org};
  // Without a status the list hides cancelled voyages; they show up when 'cancelled' is asked for
  // by name.
  if (f.status) {
    where += " AND v.status = ?";
    params.emplace_back(*f.status);
  } else {
    where += " AND v.status <> 'cancelled'";
  }
  if (f.boat_id) {
    where += " AND v.boat_id = ?";
    params.emplace_back(*f.boat_id);
  }
  if (f.month) {
    where += " AND v.month_key = ?";
    params.emplace_back(*f.month);
  }
  return {where, params};
}

}  // namespace

// A voyage of another organization looks the same as one that does not exist. Taking front() is
// valid because the rows were just found not to be empty.
std::optional<VoyageRecord> FindVoyage(db::Connection& conn, const std::string& org, const std::string& id) {
  auto rows = conn.Query("SELECT * FROM voyages WHERE id = ? AND organization_id = ?", {id, org}).rows;
  if (rows.empty()) return std::nullopt;
  return std::move(WithBoats(conn, org, std::move(rows)).front());
}

// Pages count from 1: page 3 with 20 per page skips 40 rows, and a page below 1 would give a
// negative offset. The id in the ORDER BY settles equal creation times, so the order is the same
// from page to page.
std::vector<VoyageRecord> ListVoyages(db::Connection& conn, const std::string& org, const VoyageFilter& f) {
  auto [where, params] = ListWhere(org, f);
  return WithBoats(conn, org,
                   conn.Query("SELECT v.* FROM voyages v " + where + " ORDER BY v.created_at DESC, v.id DESC LIMIT " +
                                  std::to_string(f.page_size) + " OFFSET " + std::to_string((f.page - 1) * f.page_size),
                              params)
                       .rows);
}

// Shares ListWhere with ListVoyages, so the total counts the same rows that the pages show. The
// page fields of the filter are ignored.
std::int64_t CountVoyages(db::Connection& conn, const std::string& org, const VoyageFilter& f) {
  auto [where, params] = ListWhere(org, f);
  return conn.Query("SELECT COUNT(*) AS n FROM voyages v " + where, params).rows[0]["n"].AsInt();
}

// Leaves out the empty key that InsertVoyage writes before the real one is worked out. The keys
// are sorted as stored, highest first.
std::vector<std::string> VoyageMonths(db::Connection& conn, const std::string& org) {
  std::vector<std::string> out;
  for (const auto& r : conn.Query("SELECT DISTINCT month_key FROM voyages WHERE organization_id = ? AND month_key <> '' "
                                  "ORDER BY month_key DESC",
                                  {org})
                           .rows)
    out.push_back(r["month_key"].AsString());
  return out;
}

// except_id lets a voyage keep its own reference when it is saved again. The status is not looked
// at, so a cancelled voyage still holds its reference.
bool ReferenceTaken(db::Connection& conn, const std::string& org, const std::string& reference,
                    const std::string& except_id) {
  return !conn.Query("SELECT id FROM voyages WHERE organization_id = ? AND reference = ? AND id <> ?",
                     {org, reference, except_id})
              .empty();
}

// The prefix is escaped so that % and _ in it stand for themselves: "V_1" finds "V_12" but not
// "VA12".
std::vector<std::string> ReferencesStartingWith(db::Connection& conn, const std::string& org, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& r : conn.Query("SELECT reference FROM voyages WHERE organization_id = ? AND reference LIKE ? ESCAPE '\\'",
                                  {org, db::EscapeLike(prefix) + "%"})
                           .rows)
    out.push_back(r["reference"].AsString());
  return out;
}

// The month depends on dates that may be among the columns, so the row goes in with an empty key
// and RefreshMonthKey then reads it back and fills it in.
std::string InsertVoyage(db::Connection& conn, const std::string& org, const std::string& user_id,
                         const ColumnValues& columns) {
  std::string id = NewUuid(), now = NowIso();
  db::Insert insert("voyages");
  insert.Set("id", id).Set("organization_id", org).Set("created_by", user_id).Set("created_at", now);
  insert.Set("updated_at", now).Set("month_key", "");
  for (const auto& [column, value] : columns) insert.Set(column, value);
  insert.Run(conn);
  RefreshMonthKey(conn, id);
  return id;
}

// Any save through here turns an unsaved duplicate into an ordinary voyage, even with no columns
// given. The filter is the id alone, so the organization must be checked before.
void UpdateVoyage(db::Connection& conn, const std::string& id, const ColumnValues& columns) {
  db::Update update("voyages");
  update.Set("updated_at", NowIso()).Set("is_unsaved_duplicate", false);
  for (const auto& [column, value] : columns) update.Set(column, value);
  update.Where("id = ?", {id}).Run(conn);
  // Runs after the update because it works from the stored dates, not from the columns passed in.
  RefreshMonthKey(conn, id);
}

// Follows the link backwards, from a source voyage to the one made as its return; no value means
// that no return exists yet.
std::optional<std::string> ReturnVoyageOf(db::Connection& conn, const std::string& org, const std::string& source_id) {
  auto row = First(conn.Query("SELECT id FROM voyages WHERE return_of_id = ? AND organization_id = ?", {source_id, org}));
  if (!row) return std::nullopt;
  return (*row)["id"].AsString();
}

// The link is kept on the return voyage, id, and points to its source; the source row is not
// changed.
void MarkReturnOf(db::Connection& conn, const std::string& id, const std::string& source_id) {
  conn.Query("UPDATE voyages SET return_of_id = ? WHERE id = ?", {source_id, id});
}

// Must come after any UpdateVoyage on the copy, since that clears the flag again. duplicate_of_id
// is not cleared with the flag, so the origin stays known after the first save.
void MarkUnsavedDuplicate(db::Connection& conn, const std::string& id, const std::string& source_id) {
  conn.Query("UPDATE voyages SET is_unsaved_duplicate = TRUE, duplicate_of_id = ? WHERE id = ?", {source_id, id});
}

// Dependent rows go first, so none is left pointing to a voyage that is gone. Those deletions
// filter on the voyage's id alone; the organization is tested just in the last statement, so the
// caller must have checked it already.
void DeleteVoyage(db::Connection& conn, const std::string& org, const std::string& id) {
  for (const char* table : {"planned_locks", "voyage_routes", "voyage_stops", "voyage_engine_readings"})
    conn.Query(std::string("DELETE FROM ") + table + " WHERE voyage_id = ?", {id});
  conn.Query("DELETE FROM voyages WHERE id = ? AND organization_id = ?", {id, org});
}

// Reads the stored dates, lets MonthKey choose among them and writes the result back. Call it
// after a write to one of these dates, or the month filter of ListVoyages works on an old key. An
// unknown id is a no-op, and updated_at is left alone.
void RefreshMonthKey(db::Connection& conn, const std::string& id) {
  auto row = First(conn.Query(
      "SELECT arrival_actual_at, arrival_planned_at, departure_actual_at, departure_planned_at, created_at "
      "FROM voyages WHERE id = ?",
      {id}));
  if (!row) return;
  conn.Query("UPDATE voyages SET month_key = ? WHERE id = ?", {MonthKey(row->ToJson()), id});
}

// An empty boat_id means any boat of the organization, which is why the value is bound twice. If
// several voyages are running, the one that departed last wins.
std::optional<VoyageRecord> RunningVoyage(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  auto rows = conn.Query(
                      "SELECT * FROM voyages WHERE organization_id = ? AND status = 'in_progress' AND (? = '' OR boat_id = ?) "
                      "ORDER BY departure_actual_at DESC, id LIMIT 1",
                      {org, boat_id, boat_id})
                  .rows;
  if (rows.empty()) return std::nullopt;
  return std::move(WithBoats(conn, org, std::move(rows)).front());
}

// Two periods overlap when each starts before the other ends, so departure is compared with to and
// arrival with from; the parameters are bound in that order, to first. A voyage from the 3rd to
// the 5th matches a window from the 4th to the 6th. The comparisons are strict, so one that
// arrives exactly at from is left out, while one without an arrival counts as still under way.
std::vector<std::string> VoyageIdsRunningBetween(db::Connection& conn, const std::string& org,
                                                 const std::string& boat_id, const std::string& from,
                                                 const std::string& to) {
  std::vector<std::string> out;
  for (const auto& r : conn.Query("SELECT id FROM voyages WHERE organization_id = ? AND boat_id = ? "
                                  "AND status IN ('in_progress', 'completed') AND departure_actual_at IS NOT NULL "
                                  "AND departure_actual_at < ? AND (arrival_actual_at IS NULL OR arrival_actual_at > ?) "
                                  "ORDER BY departure_actual_at, id",
                                  {org, boat_id, to, from})
                           .rows)
    out.push_back(r["id"].AsString());
  return out;
}

// Ranks by the actual departure and falls back on the creation time for voyages that have not
// left, so it also works for a status without departures.
std::optional<std::string> LatestVoyageIdOf(db::Connection& conn, const std::string& org, const std::string& boat_id,
                                            const std::string& status) {
  auto row = First(conn.Query(
      "SELECT id FROM voyages WHERE organization_id = ? AND boat_id = ? AND status = ? "
      "ORDER BY COALESCE(departure_actual_at, created_at) DESC, id LIMIT 1",
      {org, boat_id, status}));
  if (!row) return std::nullopt;
  return (*row)["id"].AsString();
}

// Gives the reference of another voyage under way with this boat, so a caller can name it.
// except_id keeps the voyage at hand from being found as its own rival.
std::optional<std::string> RunningVoyageReference(db::Connection& conn, const std::string& boat_id,
                                                  const std::string& except_id) {
  auto row = First(conn.Query("SELECT reference FROM voyages WHERE boat_id = ? AND status = 'in_progress' AND id <> ?",
                              {boat_id, except_id}));
  if (!row) return std::nullopt;
  return (*row)["reference"].AsString();
}

// Does not test the earlier status; whether the voyage may start is for the caller to decide.
// Starting also ends the unsaved state of a duplicate, and the actual departure may change the
// month.
void MarkStarted(db::Connection& conn, const std::string& id, const PhaseValues& v) {
  conn.Query(
      "UPDATE voyages SET status = 'in_progress', departure_actual_at = ?, fuel_tank_level_start_liters = ?, "
      "engine_hours_start = ?, is_unsaved_duplicate = FALSE, updated_at = ? WHERE id = ?",
      {v.at, v.fuel, v.hours, NowIso(), id});
  RefreshMonthKey(conn, id);
}

// The counterpart of MarkStarted for the arrival side; the start values stay as they are, so the
// two can be compared later.
void MarkEnded(db::Connection& conn, const std::string& id, const PhaseValues& v) {
  conn.Query(
      "UPDATE voyages SET status = 'completed', arrival_actual_at = ?, fuel_tank_level_end_liters = ?, "
      "engine_hours_end = ?, updated_at = ? WHERE id = ?",
      {v.at, v.fuel, v.hours, NowIso(), id});
  RefreshMonthKey(conn, id);
}

// Uses one time for both cancelled_at and updated_at. None of the dates behind the month key
// changes, so it is not refreshed here.
void MarkCancelled(db::Connection& conn, const std::string& id, const std::string& reason) {
  std::string now = NowIso();
  conn.Query(
      "UPDATE voyages SET status = 'cancelled', cancel_reason = ?, cancelled_at = ?, is_unsaved_duplicate = FALSE, "
      "updated_at = ? WHERE id = ?",
      {OrNull(reason), now, now, id});
}

// Corrects the values of a phase without touching the status. Anything other than "start" is taken
// as the end, so the caller must check the phase. Both statements take the same five parameters in
// the same order.
void RewritePhase(db::Connection& conn, const std::string& id, const std::string& phase, const PhaseValues& v) {
  conn.Query(phase == "start" ? "UPDATE voyages SET departure_actual_at = ?, fuel_tank_level_start_liters = ?, "
                                "engine_hours_start = ?, updated_at = ? WHERE id = ?"
                              : "UPDATE voyages SET arrival_actual_at = ?, fuel_tank_level_end_liters = ?, "
                                "engine_hours_end = ?, updated_at = ? WHERE id = ?",
             {v.at, v.fuel, v.hours, NowIso(), id});
  RefreshMonthKey(conn, id);
}

void SetCaptain(db::Connection& conn, const std::string& id, const std::string& user_id) {
  conn.Query("UPDATE voyages SET captain_user_id = ?, updated_at = ? WHERE id = ?", {user_id, NowIso(), id});
}

// The test on r.ok sits in the join and not in the WHERE, so a voyage whose route failed or is
// missing stays in the list with no route_km. longest_run is the largest end minus start over the
// engines: 100 to 108 and 200 to 205 give 8. An engine lacking one of its two readings drops out,
// and with no pair at all the value is NULL.
std::vector<ClosedVoyageMeasures> ClosedVoyagesOfBoat(db::Connection& conn, const std::string& org,
                                                      const std::string& boat_id, int limit) {
  auto rows = conn.Query(
      "SELECT v.id, v.reference, v.departure_port, v.arrival_port, v.arrival_actual_at, "
      "v.fuel_tank_level_start_liters, v.fuel_tank_level_end_liters, v.engine_hours_start, v.engine_hours_end, "
      "r.distance_km AS route_km, "
      "(SELECT MAX(e.hours - s.hours) FROM voyage_engine_readings s JOIN voyage_engine_readings e "
      " ON e.voyage_id = s.voyage_id AND e.boat_engine_id = s.boat_engine_id AND e.phase = 'end' "
      " WHERE s.voyage_id = v.id AND s.phase = 'start') AS longest_run "
      "FROM voyages v LEFT JOIN voyage_routes r ON r.voyage_id = v.id AND r.ok = TRUE "
      "WHERE v.boat_id = ? AND v.organization_id = ? AND v.status = 'completed' AND v.arrival_actual_at IS NOT NULL "
      "ORDER BY v.arrival_actual_at DESC, v.id LIMIT ?",
      {boat_id, org, static_cast<std::int64_t>(limit)});
  // The values below are given by position, so their order must follow the members of
  // ClosedVoyageMeasures; swapping two optional numbers would still compile.
  std::vector<ClosedVoyageMeasures> out;
  for (const auto& r : rows.rows)
    out.push_back({r["id"].AsString(), r["reference"].AsString(), r["departure_port"].AsString(),
                   r["arrival_port"].AsString(), r["arrival_actual_at"].AsString(),
                   Opt(r["fuel_tank_level_start_liters"]), Opt(r["fuel_tank_level_end_liters"]),
                   Opt(r["engine_hours_start"]), Opt(r["engine_hours_end"]), Opt(r["longest_run"]),
                   Opt(r["route_km"])});
  return out;
}

// Orders by the arrival, or by the departure while the voyage is under way: one that left on the
// 10th ranks above one that arrived on the 8th.
std::optional<db::Row> LatestReadVoyage(db::Connection& conn, const std::string& org, const std::string& boat_id) {
  return First(conn.Query(
      "SELECT id, reference, status, departure_actual_at, arrival_actual_at, fuel_tank_level_start_liters, "
      "fuel_tank_level_end_liters, engine_hours_start, engine_hours_end FROM voyages "
      "WHERE boat_id = ? AND organization_id = ? AND status IN ('in_progress', 'completed') "
      "ORDER BY COALESCE(arrival_actual_at, departure_actual_at) DESC LIMIT 1",
      {boat_id, org}));
}

// ---- engine readings ----

void StoreEngineReading(db::Connection& conn, const std::string& voyage_id, const std::string& engine_id,
                        const std::string& phase, double hours) {
  // Deleting first leaves one row per voyage, engine and phase when a reading is corrected. A
  // second row would add a pair to the longest_run join and could give a run from an old value.
  conn.Query("DELETE FROM voyage_engine_readings WHERE voyage_id = ? AND boat_engine_id = ? AND phase = ?",
             {voyage_id, engine_id, phase});
  conn.Query("INSERT INTO voyage_engine_readings (voyage_id, boat_engine_id, phase, hours) VALUES (?, ?, ?, ?)",
             {voyage_id, engine_id, phase, hours});
}

// ---- itinerary state ----

void BumpItineraryVersion(db::Connection& conn, const std::string& id, bool pending) {
  // The addition is done in SQL, so two changes at once both count instead of overwriting each
  // other. With pending false the version still goes up but the status shown stays as it was.
  conn.Query(pending ? "UPDATE voyages SET itinerary_version = itinerary_version + 1, itinerary_status = 'pending' WHERE id = ?"
                     : "UPDATE voyages SET itinerary_version = itinerary_version + 1 WHERE id = ?",
             {id});
}

// Same effect as BumpItineraryVersion with pending set, but limited to the organization: a foreign
// id changes nothing.
void MarkItineraryPending(db::Connection& conn, const std::string& org, const std::string& id) {
  conn.Query(
      "UPDATE voyages SET itinerary_version = itinerary_version + 1, itinerary_status = 'pending' "
      "WHERE id = ? AND organization_id = ?",
      {id, org});
}

// Equal numbers mean that the stored itinerary matches the latest change; a computed version below
// the other means it was worked out from older facts.
std::optional<ItineraryVersions> ItineraryVersionsOf(db::Connection& conn, const std::string& org,
                                                     const std::string& id) {
  auto row = First(conn.Query(
      "SELECT itinerary_version, itinerary_computed_version FROM voyages WHERE id = ? AND organization_id = ?", {id, org}));
  if (!row) return std::nullopt;
  return ItineraryVersions{(*row)["itinerary_version"].AsInt(), (*row)["itinerary_computed_version"].AsInt()};
}

// Takes the lock before the read. The other way round, another writer could raise the version
// between the two and the caller would decide on an old number.
std::optional<std::int64_t> LockedItineraryVersion(db::Connection& conn, const std::string& id) {
  db::LockRow(conn, "voyages", id);
  auto row = First(conn.Query("SELECT itinerary_version FROM voyages WHERE id = ?", {id}));
  if (!row) return std::nullopt;
  return (*row)["itinerary_version"].AsInt();
}

// Gathers what a route calculation needs into one value, so the calculation can run without going
// back to the tables.
std::optional<PlanFacts> ReadPlanFacts(db::Connection& conn, const std::string& org, const std::string& id) {
  auto row = First(conn.Query(
      "SELECT boat_id, kind, departure_port, arrival_port, departure_place_code, arrival_place_code, "
      "departure_planned_at, departure_actual_at, draught_actual_m, air_draught_cm, itinerary_version "
      "FROM voyages WHERE id = ? AND organization_id = ?",
      {id, org}));
  if (!row) return std::nullopt;
  const auto& r = *row;
  PlanFacts f;
  // Read in the same SELECT as the ports and dates. The result is later stored under this number,
  // so a change that comes in meanwhile still shows it as outdated.
  f.version = r["itinerary_version"].AsInt();
  f.kind = r["kind"].AsString();
  f.departure_port = r["departure_port"].AsString();
  f.arrival_port = r["arrival_port"].AsString();
  f.departure_code = r["departure_place_code"].AsString();
  f.arrival_code = r["arrival_place_code"].AsString();
  // The actual departure wins over the planned one; with neither, departure_at stays unset.
  const auto& when = r["departure_actual_at"].IsNull() ? r["departure_planned_at"] : r["departure_actual_at"];
  if (!when.IsNull()) f.departure_at = when.AsString();
  f.draught_actual_m = Opt(r["draught_actual_m"]);
  f.air_draught_cm = Opt(r["air_draught_cm"]);
  // Without dimensions for the boat, f.boat stays unset and the other facts are still returned.
  if (auto boat = fleet::FindBoatDimensions(conn, org, r["boat_id"].AsString()))
    f.boat = PlanBoat{boat->length_m, boat->beam_m, boat->draught_max_m, boat->height_above_keel_cm};
  // The order of the stops is the order in which the route calls at them. The organization is not
  // tested again, as the voyage was found under it above.
  for (const auto& s : conn.Query("SELECT id, port, euris_isrs, planned_at, actual_at, loi_planche_hours FROM voyage_stops "
                                  "WHERE voyage_id = ? ORDER BY sequence, id",
                                  {id})
                           .rows)
    f.stops.push_back({s["port"].AsString(), s["euris_isrs"].AsString(), s["id"].AsString(), s["planned_at"].AsOptString(),
                       s["actual_at"].AsOptString(), Opt(s["loi_planche_hours"])});
  return f;
}

// Replaces the whole result: old locks and route go, new ones come in, and the voyage's state is
// set last. The deletion does not look at source, so locks added or edited by hand go too unless
// they are in it.locks, and those come back as 'computed'.
void ReplaceItinerary(db::Connection& conn, const std::string& org, const std::string& id, const StoredItinerary& it) {
  std::string now = NowIso();
  conn.Query("DELETE FROM planned_locks WHERE voyage_id = ?", {id});
  conn.Query("DELETE FROM voyage_routes WHERE voyage_id = ?", {id});
  for (const auto& lock : it.locks)
    conn.Query(
        "INSERT INTO planned_locks (id, organization_id, voyage_id, sequence_order, lock_name, waterway, lock_isrs, "
        "lock_ref_id, eta_planned, source, segment_index, distance_from_start_km, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'computed', ?, ?, ?, ?)",
        {NewUuid(), org, id, lock.sequence, lock.name, lock.waterway, lock.isrs, lock.lock_id,
         lock.eta ? db::Value(*lock.eta) : db::Value(), lock.segment_index, lock.distance_from_start_km, now, now});
  // A result without a route leaves the voyage with no route row, as the old one is already
  // deleted. A failed route is stored with its message, which is why readers that need a good one
  // test ok.
  if (const auto& route = it.route)
    conn.Query(
        "INSERT INTO voyage_routes (voyage_id, organization_id, engine, ok, error_message, distance_km, "
        "duration_minutes, locks_count, boat_dimensions, route, arrival_eta, stop_etas, timing, computed_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, org, route->engine, route->ok, route->ok ? db::Value() : db::Value(route->error_message), route->distance_km,
         route->duration_minutes, route->locks_count, route->boat_dimensions, route->route,
         route->arrival_eta ? db::Value(*route->arrival_eta) : db::Value(), route->stop_etas, OrNull(route->timing), now});
  // Writes the version the calculation started from, not the present one. If it began at 4 and a
  // change made it 5 meanwhile, 4 is stored and the itinerary still counts as stale.
  conn.Query("UPDATE voyages SET itinerary_computed_version = ?, itinerary_status = ?, itinerary_error = ? WHERE id = ?",
             {it.version, it.status, OrNull(it.error_message), id});
}

// Returns a failed route as well; the caller has to look at ok.
std::optional<db::Row> RouteRow(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  return First(conn.Query("SELECT * FROM voyage_routes WHERE voyage_id = ? AND organization_id = ?", {voyage_id, org}));
}

// Leaves out the larger route and timing columns, for callers that need just the totals and ETAs.
// It does not return ok, so a failed route cannot be told apart here.
std::optional<db::Row> RouteSummary(db::Connection& conn, const std::string& voyage_id) {
  return First(conn.Query(
      "SELECT engine, distance_km, duration_minutes, arrival_eta, stop_etas, computed_at FROM voyage_routes "
      "WHERE voyage_id = ?",
      {voyage_id}));
}

// No value can mean no route, a failed one, or a good one stored without timing; the three are not
// told apart.
std::optional<std::string> RouteTiming(db::Connection& conn, const std::string& voyage_id) {
  auto row = First(conn.Query("SELECT timing FROM voyage_routes WHERE voyage_id = ? AND ok = TRUE", {voyage_id}));
  if (!row) return std::nullopt;
  return (*row)["timing"].AsOptString();
}

// Moves the times on the route already stored, leaving its path, computed_at and the itinerary
// version alone. Without a route row nothing is updated, and an absent arrival clears the old one.
void SetRouteEtas(db::Connection& conn, const std::string& voyage_id, const std::optional<std::string>& arrival_eta,
                  const std::string& stop_etas) {
  conn.Query("UPDATE voyage_routes SET arrival_eta = ?, stop_etas = ? WHERE voyage_id = ?",
             {arrival_eta ? db::Value(*arrival_eta) : db::Value(), stop_etas, voyage_id});
}

// Leaves source as it is, so a refreshed time does not make a computed lock look like a manual
// edit.
void SetPlannedLockEta(db::Connection& conn, const std::string& lock_id, const std::string& eta) {
  conn.Query("UPDATE planned_locks SET eta_planned = ?, updated_at = ? WHERE id = ?", {eta, NowIso(), lock_id});
}

// ---- planned locks ----

std::vector<db::Row> PlannedLocks(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  // The id settles equal positions, so repeated reads and RenumberPlannedLocks see the same order.
  return conn
      .Query("SELECT * FROM planned_locks WHERE voyage_id = ? AND organization_id = ? ORDER BY sequence_order, id",
             {voyage_id, org})
      .rows;
}

std::optional<db::Row> PlannedLock(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                   const std::string& lock_id) {
  return First(conn.Query("SELECT * FROM planned_locks WHERE id = ? AND voyage_id = ? AND organization_id = ?",
                          {lock_id, voyage_id, org}));
}

// Without a code there is nothing to match, and the early return keeps such a call from picking a
// lock stored with an empty one. When the same code occurs twice, the earlier passage is taken.
std::optional<db::Row> PlannedLockByIsrs(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                         const std::string& isrs) {
  if (isrs.empty()) return std::nullopt;
  return First(conn.Query(
      "SELECT * FROM planned_locks WHERE voyage_id = ? AND organization_id = ? AND lock_isrs = ? ORDER BY sequence_order",
      {voyage_id, org, isrs}));
}

std::vector<PlannedLockKeys> PlannedLockKeysOf(db::Connection& conn, const std::string& org,
                                               const std::string& voyage_id) {
  std::vector<PlannedLockKeys> out;
  for (const auto& r :
       conn.Query("SELECT lock_ref_id, lock_isrs FROM planned_locks WHERE voyage_id = ? AND organization_id = ?",
                  {voyage_id, org})
           .rows)
    out.push_back({r["lock_ref_id"].AsString(), r["lock_isrs"].AsString()});
  return out;
}

// Places the lock after the last one: positions up to 4 give 5, a voyage without locks gives 1. It
// has no ETA yet, as eta_planned is not among the columns.
std::string InsertManualLock(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                             const ManualLock& lock) {
  auto next = conn.Query("SELECT COALESCE(MAX(sequence_order), 0) + 1 AS n FROM planned_locks WHERE voyage_id = ?",
                         {voyage_id});
  std::string id = NewUuid(), now = NowIso();
  conn.Query(
      "INSERT INTO planned_locks (id, organization_id, voyage_id, sequence_order, lock_name, waterway, "
      "lock_isrs, lock_ref_id, source, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'manual_add', ?, ?)",
      {id, org, voyage_id, next.rows[0]["n"].AsInt(), lock.name, lock.waterway, lock.isrs, lock.lock_ref_id, now, now});
  return id;
}

// Writes the name, waterway and ETA together, so a null clears what was stored; to keep a value
// the caller must pass it again. The link to the reference lock is not changed.
void EditPlannedLock(db::Connection& conn, const std::string& lock_id, const std::string& name,
                     const db::Value& waterway, const db::Value& eta) {
  conn.Query(
      "UPDATE planned_locks SET lock_name = ?, waterway = ?, eta_planned = ?, source = 'manual_edit', updated_at = ? "
      "WHERE id = ?",
      {name, waterway, eta, NowIso(), lock_id});
}

// Puts another lock in the same place of the sequence: name, waterway and both identifiers change
// together, while the position and the ETA stay.
void SwapPlannedLock(db::Connection& conn, const std::string& lock_id, const std::string& name,
                     const std::string& waterway, const std::string& isrs, const std::string& lock_ref_id) {
  conn.Query(
      "UPDATE planned_locks SET lock_name = ?, waterway = ?, lock_isrs = ?, lock_ref_id = ?, source = 'manual_edit', "
      "updated_at = ? WHERE id = ?",
      {name, waterway, isrs, lock_ref_id, NowIso(), lock_id});
}

// The result tells whether a row was really removed, so an unknown or foreign lock gives false.
// The positions keep a gap until RenumberPlannedLocks is called.
bool DeletePlannedLock(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                       const std::string& lock_id) {
  return conn.Query("DELETE FROM planned_locks WHERE id = ? AND voyage_id = ? AND organization_id = ?",
                    {lock_id, voyage_id, org})
             .affected > 0;
}

// Works on a list read in full beforehand, so the updates cannot disturb the order being walked:
// 1, 3, 4 becomes 1, 2, 3.
void RenumberPlannedLocks(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  int n = 0;
  for (const auto& r : PlannedLocks(conn, org, voyage_id))
    conn.Query("UPDATE planned_locks SET sequence_order = ? WHERE id = ?", {++n, r["id"].AsString()});
}

// For a lock known to exist, such as one just written: at(0) throws std::out_of_range when there
// is no row.
db::Row PlannedLockById(db::Connection& conn, const std::string& lock_id) {
  return conn.Query("SELECT * FROM planned_locks WHERE id = ?", {lock_id}).rows.at(0);
}

// ---- stops ----

std::vector<db::Row> Stops(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  return conn
      .Query("SELECT * FROM voyage_stops WHERE voyage_id = ? AND organization_id = ? ORDER BY sequence, id",
             {voyage_id, org})
      .rows;
}

std::optional<db::Row> FindStop(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                const std::string& stop_id) {
  return First(conn.Query("SELECT * FROM voyage_stops WHERE id = ? AND voyage_id = ? AND organization_id = ?",
                          {stop_id, voyage_id, org}));
}

// Not limited to an organization, so that the creation of a stop can tell a replay of its own from
// an id in use elsewhere.
std::optional<StopOwner> StopOwnerOf(db::Connection& conn, const std::string& stop_id) {
  auto row = First(conn.Query("SELECT voyage_id, organization_id FROM voyage_stops WHERE id = ?", {stop_id}));
  if (!row) return std::nullopt;
  return StopOwner{(*row)["voyage_id"].AsString(), (*row)["organization_id"].AsString()};
}

namespace {

// A transit stop has no demurrage.
void ClearTransitDemurrage(db::Connection& conn, const std::string& stop_id) {
  // Tests the stored type, so it has to follow the write. This also catches a patch that changes
  // the type to transit while the hours stored earlier are not mentioned.
  conn.Query("UPDATE voyage_stops SET surestaries_hours = NULL WHERE id = ? AND stop_type = 'transit'", {stop_id});
}

}  // namespace

// Appends the stop after the highest position, or at 1 for the first. The id comes from the
// caller, who must have checked that it is free.
void InsertStop(db::Connection& conn, const std::string& org, const std::string& voyage_id, const std::string& id,
                const ColumnValues& columns) {
  auto next = conn.Query("SELECT COALESCE(MAX(sequence), 0) + 1 AS n FROM voyage_stops WHERE voyage_id = ?", {voyage_id});
  std::string now = NowIso();
  db::Insert insert("voyage_stops");
  insert.Set("id", id).Set("organization_id", org).Set("voyage_id", voyage_id);
  insert.Set("sequence", next.rows[0]["n"].AsInt()).Set("created_at", now).Set("updated_at", now);
  for (const auto& [column, value] : columns) insert.Set(column, value);
  insert.Run(conn);
  ClearTransitDemurrage(conn, id);
}

// Columns that are not given keep their values; an empty set just moves updated_at. The stop is
// found by id alone, so its voyage and organization must be checked before.
void UpdateStop(db::Connection& conn, const std::string& stop_id, const ColumnValues& columns) {
  db::Update update("voyage_stops");
  update.Set("updated_at", NowIso());
  for (const auto& [column, value] : columns) update.Set(column, value);
  update.Where("id = ?", {stop_id}).Run(conn);
  ClearTransitDemurrage(conn, stop_id);
}

// Leaves a gap in the positions; follow it with RenumberStops.
void DeleteStop(db::Connection& conn, const std::string& stop_id) {
  conn.Query("DELETE FROM voyage_stops WHERE id = ?", {stop_id});
}

// Keeps the present order and rewrites the positions from 1 without gaps, leaving updated_at as it
// was.
void RenumberStops(db::Connection& conn, const std::string& voyage_id) {
  int n = 0;
  for (const auto& r : conn.Query("SELECT id FROM voyage_stops WHERE voyage_id = ? ORDER BY sequence, id", {voyage_id}).rows)
    conn.Query("UPDATE voyage_stops SET sequence = ? WHERE id = ?", {++n, r["id"].AsString()});
}

// Carries over the planned side of the stops under new ids. The actual times and surestaries_hours
// are not in the list, so the copy starts without them. Positions are taken as they are, so a
// target that already has stops would end up with shared positions.
void CopyStops(db::Connection& conn, const std::string& org, const std::string& from_voyage,
               const std::string& to_voyage) {
  std::string now = NowIso();
  for (const auto& s :
       conn.Query("SELECT * FROM voyage_stops WHERE voyage_id = ? AND organization_id = ? ORDER BY sequence",
                  {from_voyage, org})
           .rows)
    conn.Query(
        "INSERT INTO voyage_stops (id, organization_id, voyage_id, sequence, stop_type, port, euris_isrs, planned_at, "
        "cargo_type, cargo_tonnage_t, cargo_container_count, cargo_description, loi_planche_hours, notes, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {NewUuid(), org, to_voyage, s["sequence"], s["stop_type"], s["port"], s["euris_isrs"], s["planned_at"],
         s["cargo_type"], s["cargo_tonnage_t"], s["cargo_container_count"], s["cargo_description"],
         s["loi_planche_hours"], s["notes"], now, now});
}

// ---- ordering ----

namespace {

// Names for the SQL of both ordered lists. They are put into the statement as text, since a table
// or column cannot be a bound parameter, and so must stay fixed literals.
struct OrderedNames {
  const char* table;
  const char* position;
};
// Any value other than kStops leads to the planned locks, so a third ordered table needs a case of
// its own here.
OrderedNames NamesOf(OrderedTable t) {
  return t == OrderedTable::kStops ? OrderedNames{"voyage_stops", "sequence"} : OrderedNames{"planned_locks", "sequence_order"};
}

}  // namespace

// Gives the ids without their order, for checking a requested order against what the voyage really
// holds.
std::set<std::string> OrderedIds(db::Connection& conn, OrderedTable table, const std::string& org,
                                 const std::string& voyage_id) {
  std::set<std::string> out;
  for (const auto& r : conn.Query(std::string("SELECT id FROM ") + NamesOf(table).table +
                                      " WHERE voyage_id = ? AND organization_id = ?",
                                  {voyage_id, org})
                           .rows)
    out.insert(r["id"].AsString());
  return out;
}

// The place in the vector becomes the position, from 1: {"b", "a"} puts b at 1 and a at 2. Rows
// are found by id alone and those left out keep their old position, so the caller must pass the
// complete list, checked against OrderedIds.
void SetPositions(db::Connection& conn, OrderedTable table, const std::vector<std::string>& ids) {
  auto names = NamesOf(table);
  int n = 0;
  for (const auto& id : ids)
    conn.Query(std::string("UPDATE ") + names.table + " SET " + names.position + " = ? WHERE id = ?", {++n, id});
}

}  // namespace halovarde::voyages::store
