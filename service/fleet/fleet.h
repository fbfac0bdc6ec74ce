// What other subsystems may know of the fleet: typed reads of boats and engines, and the one
// write they ask for (an engine reading). Other subsystems never query `boats`, `boat_engines` or
// `engine_readings` themselves; they call these.
//
// Every read is scoped by organisation: a boat or engine of another organisation is absent.
#pragma once
#include <boost/json/object.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/db/database.h"
#include "core/http/api_error.h"
#include "fleet/providers.h"

namespace halovarde::fleet {

// True when `boat_id` names a live (not deleted) boat of `org`.
bool BoatExists(db::Connection& conn, const std::string& org, const std::string& boat_id);

// Locks the boat's row until the end of the open transaction, so writes about one boat (the start
// of its voyages) run one after the other. SQLite serialises writers already: nothing to do there.
void LockBoat(db::Connection& conn, const std::string& boat_id);

struct BoatIdentity {
  std::string id, name, boat_type;
  std::optional<std::string> mmsi;
};
// The organisation's live boats by name, and one live boat of it (nothing when unknown).
std::vector<BoatIdentity> LiveBoats(db::Connection& conn, const std::string& org);
std::optional<BoatIdentity> FindBoatIdentity(db::Connection& conn, const std::string& org, const std::string& boat_id);
// Every organisation's live boats with an MMSI, for background work across organisations (a
// public AIS feed asked about them): organisation id and boat.
std::vector<std::pair<std::string, BoatIdentity>> BoatsWithMmsi(db::Connection& conn);

struct BoatSummary {
  std::string id, name, eni, boat_type;
};

// Names of the boats among `ids` that belong to `org`, deleted ones included (a voyage keeps its
// boat's name), keyed by id. Unknown ids are left out.
std::map<std::string, BoatSummary> BoatSummaries(db::Connection& conn, const std::string& org,
                                                 const std::vector<std::string>& ids);

// A boat's dimensions as the route planner needs them, each absent when not recorded.
struct BoatDimensions {
  std::optional<double> length_m, beam_m, draught_max_m;
  std::optional<double> height_above_keel_cm;
  // The boat's loading table (JSON text as stored), empty when none.
  std::string cargo_capacity_table;
};

// The dimensions of a boat of `org`, a deleted boat included; nothing for an unknown boat.
std::optional<BoatDimensions> FindBoatDimensions(db::Connection& conn, const std::string& org,
                                                 const std::string& boat_id);

// A live, not archived engine that keeps an hour counter.
struct CountingEngine {
  std::string id, label;
  bool is_main = false;
  std::optional<double> last_hours;  // its highest reading, absent before the first
};

// The boat's engines that keep hours, in the order they were added.
std::vector<CountingEngine> CountingEngines(db::Connection& conn, const std::string& org,
                                            const std::string& boat_id);

// The highest reading of the boat's live, not archived main engine; absent when there is none.
std::optional<double> MainEngineHours(db::Connection& conn, const std::string& org, const std::string& boat_id);

struct NewReading {
  std::string engine_id;
  double hours = 0;
  std::string recorded_at;  // ISO-8601 UTC; empty: now
  std::string source = "manual";  // "manual", "voyage_start", "voyage_end", "voyage_event", "replacement"
  std::optional<std::string> voyage_id;
};

// Why a reading was not recorded.
enum class ReadingRefusal {
  kUnknownEngine,   // not a live engine of the caller's organisation on a live boat
  kArchived,        // the engine was replaced
  kWithoutCounter,  // the engine keeps no hour counter
  kOutOfOrder,      // the counter would go down (below the reading before, above the one after)
};

struct ReadingRefused {
  ReadingRefusal reason;
  std::string code;                   // the answer's code for a conflict ("ENGINE_ARCHIVED"…)
  std::string message;                // French, for the user
  std::vector<std::string> messages;  // kOutOfOrder: one French message per broken neighbour
};

// The stored reading, or why it was refused. Exactly one of the two is set.
struct ReadingOutcome {
  std::optional<boost::json::object> reading;
  std::optional<ReadingRefused> refused;
  bool ok() const { return reading.has_value(); }
};

// Records a reading of the caller's organisation's engine (voyages call this at start, end and
// events) and queues the boat's "boat_changed" event. Refuses without writing anything; never
// throws an HTTP error (database failures still throw db::DbError).
ReadingOutcome RecordEngineReading(Context& ctx, const NewReading& reading);

// Records `reading` in place of the one its voyage and source recorded for the engine before (an
// edited start or end): the earlier one is removed, then the reading is checked and stored as by
// RecordEngineReading. On a refusal the earlier reading is gone too: the caller rolls back its
// transaction (as it does when it answers the refusal).
ReadingOutcome ReRecordVoyageReading(Context& ctx, const NewReading& reading);

// The answer the fleet's own endpoint gives for a refusal: 404, 409 with the refusal's code, or
// 422 VALIDATION_ERROR on `hours`. For callers that answer a refusal as the fleet does.
http::ApiError RefusalAsApiError(const ReadingRefused& refused);

// Recomputes the boat's fuel-consumption calibration from the closed voyages `observations`
// reports, as the profile's "recalibrate" does (the model: fleet's consumption model). Voyages
// call it in the transaction that ends one of the boat's voyages. Does nothing for a boat that is
// not a live boat of `org`.
void RecalibrateConsumption(db::Connection& conn, const std::string& org, const std::string& boat_id,
                            ConsumptionObservations& observations);

}  // namespace halovarde::fleet
