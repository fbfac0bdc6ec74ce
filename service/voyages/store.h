// Every statement the voyages run, behind typed functions: voyages, their engine readings, stops, the computed itinerary and planned locks. The only file of the subsystem
// with SQL. Functions take the caller's connection (its transaction) and, where rows belong to
// an organisation, the organisation that must own them; column names only come from the fixed
// lists of voyage_record.cpp and the stop fields.
//
// What voyages read of the fleet (boats and their engines) goes through fleet's public header
// (fleet/fleet.h); nothing here touches fleet tables.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "voyages/itinerary_planner.h"
#include "voyages/lock_replacement.h"

namespace halovarde::voyages::store {

// The boat's name, ENI and type copied into a voyage's answer (nulls when the boat is unknown),
// read through fleet's public header.
struct BoatCopies {
  db::Value name, eni, type;
};

// ---- voyages ----

struct VoyageRecord {
  db::Row row;  // the voyages row
  BoatCopies boat;
};

// The organisation's voyage, or nothing.
std::optional<VoyageRecord> FindVoyage(db::Connection& conn, const std::string& org, const std::string& id);

struct VoyageFilter {
  std::optional<std::string> status;  // nothing: every status but cancelled
  std::optional<std::string> boat_id, month;
  int page_size = 100, page = 1;
};
// Newest first (created_at, then id), one page.
std::vector<VoyageRecord> ListVoyages(db::Connection& conn, const std::string& org, const VoyageFilter& filter);
std::int64_t CountVoyages(db::Connection& conn, const std::string& org, const VoyageFilter& filter);
// The months under which the organisation's voyages are listed, latest first.
std::vector<std::string> VoyageMonths(db::Connection& conn, const std::string& org);

// Another voyage of the organisation (not `except_id`) has this reference.
bool ReferenceTaken(db::Connection& conn, const std::string& org, const std::string& reference,
                    const std::string& except_id);
std::vector<std::string> ReferencesStartingWith(db::Connection& conn, const std::string& org, const std::string& prefix);

// Write-body columns (from WriteFields) with their values.
using ColumnValues = std::vector<std::pair<std::string, db::Value>>;

// Inserts a voyage with its month key; returns its new id.
std::string InsertVoyage(db::Connection& conn, const std::string& org, const std::string& user_id,
                         const ColumnValues& columns);
// Writes the columns and keeps the voyage (a duplicate's first save); refreshes the month key.
void UpdateVoyage(db::Connection& conn, const std::string& id, const ColumnValues& columns);
// The return voyage created from `source_id`, if any.
std::optional<std::string> ReturnVoyageOf(db::Connection& conn, const std::string& org, const std::string& source_id);
void MarkReturnOf(db::Connection& conn, const std::string& id, const std::string& source_id);
void MarkUnsavedDuplicate(db::Connection& conn, const std::string& id, const std::string& source_id);
// Deletes the voyage with its locks, route, stops, journal and readings.
void DeleteVoyage(db::Connection& conn, const std::string& org, const std::string& id);
// Writes month_key from the row as it now stands.
void RefreshMonthKey(db::Connection& conn, const std::string& id);

// The organisation's voyage in progress on `boat_id` (any boat when empty; the latest started
// first), or nothing.
std::optional<VoyageRecord> RunningVoyage(db::Connection& conn, const std::string& org, const std::string& boat_id);

// The boat's voyage of `status` started (else created) last, or nothing.
// Started voyages of the boat not ended before `from` and started before `to`, by start.
std::vector<std::string> VoyageIdsRunningBetween(db::Connection& conn, const std::string& org,
                                                 const std::string& boat_id, const std::string& from,
                                                 const std::string& to);
std::optional<std::string> LatestVoyageIdOf(db::Connection& conn, const std::string& org, const std::string& boat_id,
                                            const std::string& status);

// The reference of another voyage of the boat in progress, if any.
std::optional<std::string> RunningVoyageReference(db::Connection& conn, const std::string& boat_id,
                                                  const std::string& except_id);

// The readings a start or an end leaves on the voyage row.
struct PhaseValues {
  std::string at;  // ISO-8601
  std::optional<double> fuel, hours;
};
void MarkStarted(db::Connection& conn, const std::string& id, const PhaseValues& values);
void MarkEnded(db::Connection& conn, const std::string& id, const PhaseValues& values);
void MarkCancelled(db::Connection& conn, const std::string& id, const std::string& reason);
// Rewrites the start's ("start") or end's ("end") instant and readings without a status change.
void RewritePhase(db::Connection& conn, const std::string& id, const std::string& phase, const PhaseValues& values);
void SetCaptain(db::Connection& conn, const std::string& id, const std::string& user_id);

// What was measured of a completed voyage of the boat: its readings, the longest run of one
// engine between its start and end readings, and the planned route's length.
struct ClosedVoyageMeasures {
  std::string id, reference, departure_port, arrival_port, arrival_actual_at;
  std::optional<double> fuel_start, fuel_end, hours_start, hours_end;
  std::optional<double> longest_engine_run_hours, route_km;
};
// The boat's completed voyages, the latest arrival first, at most `limit`.
std::vector<ClosedVoyageMeasures> ClosedVoyagesOfBoat(db::Connection& conn, const std::string& org,
                                                      const std::string& boat_id, int limit);

// The voyage of the boat read last (in progress or completed, latest first), or nothing.
std::optional<db::Row> LatestReadVoyage(db::Connection& conn, const std::string& org, const std::string& boat_id);

// ---- engine readings ----

// Replaces the voyage's reading of one engine for a phase ("start"/"end").
void StoreEngineReading(db::Connection& conn, const std::string& voyage_id, const std::string& engine_id,
                        const std::string& phase, double hours);

// ---- itinerary state ----

// Bumps the itinerary version; `pending` also marks it as being recomputed.
void BumpItineraryVersion(db::Connection& conn, const std::string& id, bool pending);
void MarkItineraryPending(db::Connection& conn, const std::string& org, const std::string& id);

struct ItineraryVersions {
  std::int64_t version = 0, computed = 0;
};
std::optional<ItineraryVersions> ItineraryVersionsOf(db::Connection& conn, const std::string& org,
                                                     const std::string& id);
// The voyage's itinerary version, its row locked until the end of the open transaction so no
// change bumps it before a plan of that version is stored.
std::optional<std::int64_t> LockedItineraryVersion(db::Connection& conn, const std::string& id);

// What the route depends on (ports, stops, draughts, the boat), or nothing for an unknown voyage.
std::optional<PlanFacts> ReadPlanFacts(db::Connection& conn, const std::string& org, const std::string& id);

// Replaces the computed locks and route, and records the status at the plan's version.
void ReplaceItinerary(db::Connection& conn, const std::string& org, const std::string& id,
                      const StoredItinerary& itinerary);

// The stored route row (every column of voyage_routes), or nothing.
std::optional<db::Row> RouteRow(db::Connection& conn, const std::string& org, const std::string& voyage_id);
// The route summary (engine, distance_km, duration_minutes, computed_at), or nothing.
// The route summary (engine, distance_km, duration_minutes, arrival_eta, stop_etas as JSON text,
// computed_at), or nothing.
std::optional<db::Row> RouteSummary(db::Connection& conn, const std::string& voyage_id);

// What the stored route's ETAs were computed from (JSON text, itinerary_times.h), or nothing
// without a route that fits (or one stored before this was kept).
std::optional<std::string> RouteTiming(db::Connection& conn, const std::string& voyage_id);
// Replaces the ETAs of the stored route's arrival and stops (JSON text [{stop_id, eta}]).
void SetRouteEtas(db::Connection& conn, const std::string& voyage_id, const std::optional<std::string>& arrival_eta,
                  const std::string& stop_etas);

// ---- planned locks ----

void SetPlannedLockEta(db::Connection& conn, const std::string& lock_id, const std::string& eta);

// The voyage's planned locks by position.
std::vector<db::Row> PlannedLocks(db::Connection& conn, const std::string& org, const std::string& voyage_id);
std::optional<db::Row> PlannedLock(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                   const std::string& lock_id);
// The first planned lock with this code, or nothing (also for an empty code).
std::optional<db::Row> PlannedLockByIsrs(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                         const std::string& isrs);
std::vector<PlannedLockKeys> PlannedLockKeysOf(db::Connection& conn, const std::string& org,
                                               const std::string& voyage_id);

struct ManualLock {
  std::string name;
  db::Value waterway, isrs, lock_ref_id;
};
// Appends a hand-added lock at the end; returns its new id.
std::string InsertManualLock(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                             const ManualLock& lock);
void EditPlannedLock(db::Connection& conn, const std::string& lock_id, const std::string& name,
                     const db::Value& waterway, const db::Value& eta);
// Puts a reference lock in the place of a planned lock.
void SwapPlannedLock(db::Connection& conn, const std::string& lock_id, const std::string& name,
                     const std::string& waterway, const std::string& isrs, const std::string& lock_ref_id);
// False when the voyage has no such lock.
bool DeletePlannedLock(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                       const std::string& lock_id);
void RenumberPlannedLocks(db::Connection& conn, const std::string& org, const std::string& voyage_id);
db::Row PlannedLockById(db::Connection& conn, const std::string& lock_id);

// ---- stops ----

std::vector<db::Row> Stops(db::Connection& conn, const std::string& org, const std::string& voyage_id);
std::optional<db::Row> FindStop(db::Connection& conn, const std::string& org, const std::string& voyage_id,
                                const std::string& stop_id);
// Who holds a stop id, whatever its organisation.
struct StopOwner {
  std::string voyage_id, org;
};
std::optional<StopOwner> StopOwnerOf(db::Connection& conn, const std::string& stop_id);
// Appends a stop at the end of the voyage; a transit stop keeps no demurrage.
void InsertStop(db::Connection& conn, const std::string& org, const std::string& voyage_id, const std::string& id,
                const ColumnValues& columns);
void UpdateStop(db::Connection& conn, const std::string& stop_id, const ColumnValues& columns);
void DeleteStop(db::Connection& conn, const std::string& stop_id);
void RenumberStops(db::Connection& conn, const std::string& voyage_id);
// Copies the plan of every stop (new ids) to another voyage of the organisation.
void CopyStops(db::Connection& conn, const std::string& org, const std::string& from_voyage,
               const std::string& to_voyage);

// ---- ordering ----

enum class OrderedTable { kStops, kPlannedLocks };
std::set<std::string> OrderedIds(db::Connection& conn, OrderedTable table, const std::string& org,
                                 const std::string& voyage_id);
// Positions from 1 in the list's order.
void SetPositions(db::Connection& conn, OrderedTable table, const std::vector<std::string>& ids);

}  // namespace halovarde::voyages::store
