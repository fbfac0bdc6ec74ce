/*
 * Turns the store's rows into the typed views that other subsystems receive, so that column names
 * and stored JSON are dealt with here. The reads pass the organisation down to the store, and a
 * null column becomes an empty optional where the view allows it. A missing voyage comes back as
 * nothing from the row lookup but as a 404 from the full answer. The writes are keyed by voyage id
 * alone.
 */
#include "voyages/voyages.h"

#include <boost/json.hpp>

#include "core/http/api_error.h"
#include "voyages/voyage_record.h"
#include "voyages/store.h"

namespace halovarde::voyages {
namespace json = boost::json;

namespace {

// Null becomes nullopt, while an empty string stays a present value.
std::optional<std::string> OptText(const db::Value& v) {
  return v.IsNull() ? std::nullopt : std::optional(v.AsString());
}
std::optional<double> OptNumber(const db::Value& v) { return v.IsNull() ? std::nullopt : std::optional(v.AsDouble()); }

}  // namespace

std::optional<db::Row> FindVoyageRow(db::Connection& conn, const std::string& org, const std::string& id) {
  auto found = store::FindVoyage(conn, org, id);
  if (!found) return std::nullopt;
  // Moves the row out of the local record; the boat's details found with it are dropped.
  return std::move(found->row);
}

json::object VoyageAnswer(db::Connection& conn, const std::string& org, const std::string& id) {
  auto found = store::FindVoyage(conn, org, id);
  // Throws instead of returning nothing, so a request handler can pass the result straight on.
  if (!found) throw http::ApiError::NotFound();
  return VoyageToJson(*found);
}

std::optional<std::string> LatestVoyageId(db::Connection& conn, const std::string& org, const std::string& boat_id,
                                          const std::string& status) {
  return store::LatestVoyageIdOf(conn, org, boat_id, status);
}

std::vector<std::string> VoyageIdsOfBoatBetween(db::Connection& conn, const std::string& org,
                                                const std::string& boat_id, const std::string& from,
                                                const std::string& to) {
  return store::VoyageIdsRunningBetween(conn, org, boat_id, from, to);
}

std::vector<PlannedLockView> PlannedLocksOf(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  std::vector<PlannedLockView> out;
  for (const auto& r : store::PlannedLocks(conn, org, voyage_id)) {
    PlannedLockView lock{r["id"].AsString(), r["lock_name"].AsString(), r["lock_isrs"].AsString()};
    lock.waterway = OptText(r["waterway"]);
    lock.lock_ref_id = OptText(r["lock_ref_id"]);
    lock.eta_planned = OptText(r["eta_planned"]);
    // Left unset when null, because 0 would be taken for a real segment index.
    if (!r["segment_index"].IsNull()) lock.segment_index = static_cast<int>(r["segment_index"].AsInt());
    lock.distance_from_start_km = OptNumber(r["distance_from_start_km"]);
    out.push_back(std::move(lock));
  }
  return out;
}

std::optional<RouteView> RouteOf(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  auto row = store::RouteRow(conn, org, voyage_id);
  if (!row) return std::nullopt;
  const auto& r = *row;
  // Uses the parse overload that reports through an error code, so damaged stored JSON such as "{"
  // yields null and the rest of the route can still be read.
  auto parsed = [](const db::Value& v) -> json::value {
    if (v.IsNull()) return nullptr;
    boost::system::error_code ec;
    auto out = json::parse(v.AsString(), ec);
    return ec ? json::value(nullptr) : out;
  };
  // Filled by position: the order must follow the members of RouteView. A null lock count becomes
  // 0, whereas a null distance or duration stays empty.
  return RouteView{r["engine"].AsString(),
                   OptNumber(r["distance_km"]),
                   OptNumber(r["duration_minutes"]),
                   r["ok"].AsBool(),
                   r["error_message"].AsString(),
                   r["locks_count"].IsNull() ? 0 : r["locks_count"].AsInt(),
                   parsed(r["boat_dimensions"]),
                   parsed(r["route"])};
}

std::vector<StopView> StopsOf(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  std::vector<StopView> out;
  for (const auto& r : store::Stops(conn, org, voyage_id))
    out.push_back({r["id"].AsString(), r["stop_type"].AsString(), r["port"].AsString(), OptText(r["actual_at"]),
                   OptText(r["planned_at"])});
  return out;
}

void ApplyPhaseEdit(db::Connection& conn, const std::string& voyage_id, const std::string& phase, const PhaseEdit& edit) {
  store::RewritePhase(conn, voyage_id, phase, {edit.at, edit.fuel, edit.main_hours});
  // An engine that is not in the list gets no call here, so an empty list stores no engine
  // readings.
  for (const auto& [engine, hours] : edit.engines) store::StoreEngineReading(conn, voyage_id, engine, phase, hours);
}

void SetCaptain(db::Connection& conn, const std::string& voyage_id, const std::string& user_id) {
  store::SetCaptain(conn, voyage_id, user_id);
}

}  // namespace halovarde::voyages
