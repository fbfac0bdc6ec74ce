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
// Recording a reading (RecordEngineReading) is part of the fleet's public header, fleet/fleet.h.
#pragma once
#include "fleet/providers.h"
#include "core/http/router.h"

namespace halovarde::fleet {

void RegisterEngineRoutes(http::Router& router, const FleetProviders& providers);

}  // namespace halovarde::fleet
