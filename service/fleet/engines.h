// Engines of a boat, each with its own hour counter.
//
//   GET    /api/boats/{id}/engines[?include_archived=true]  boat:view   → {data: Engine[]}
//   POST   /api/boats/{id}/engines                          boat:update → 201 Engine
//   GET    /api/engines/{id}                                boat:view   → Engine
//   PATCH  /api/engines/{id}                                boat:update → Engine
//   POST   /api/engines/{id}/replace                        boat:update → 201 Engine (the new one)
//   DELETE /api/engines/{id}                                boat:update → 204 (soft; readings kept)
//   POST   /api/engines/{id}/readings {hours[, recorded_at]} boat:update → 201 Reading
//   GET    /api/engines/{id}/readings                       boat:view   → {data: Reading[]} newest first
//
// Engine: id, boat_id, label, is_propulsion, tracks_hours, is_main (one per boat), brand, model,
// power_hp, power_kw, serial_number, commissioning_date, notes, replaces_engine_id,
// replaced_by_engine_id, archived_at, created_at, updated_at, last_reading {hours, recordedAt} | null.
//
// Readings never go back in time: a reading is refused (422 on `hours`) below the reading before
// it, or above the reading after it when it is dated in the past. A replaced engine is archived
// with its readings; the new one starts from its own counter and inherits the main-engine mark.
#pragma once
#include "fleet/providers.h"
#include <optional>
#include <string>

#include "core/context.h"
#include "core/http/router.h"

namespace halovarde::fleet {

struct NewReading {
  std::string engine_id;
  double hours = 0;
  std::string recorded_at;  // ISO-8601 UTC; empty: now
  std::string source = "manual";  // "manual", "voyage_start", "voyage_end", "voyage_event", "replacement"
  std::optional<std::string> voyage_id;
};

// Records a reading of the caller's organisation's engine (voyages call this at start, end and
// events). Throws ApiError 404 for an unknown engine, 409 for an archived one or one without a
// counter, 422 for a value that would make the counter go down. Returns the stored reading.
boost::json::object RecordEngineReading(Context& ctx, const NewReading& reading);

void RegisterEngineRoutes(http::Router& router, const FleetProviders& providers);

}  // namespace halovarde::fleet
