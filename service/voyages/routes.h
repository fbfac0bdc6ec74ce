// Voyages, their stops and their planned itinerary.
//
// Voyages (read fields snake_case, write body camelCase; see voyage_record.h):
//   GET    /api/voyages?status&boatId&month&pageSize&page  voyage:view   → {data: Voyage[], total, months}
//   GET    /api/voyages/next-reference[?duplicate_of|contract_id|mission_id] voyage:view → {reference}
//   GET    /api/voyages/active[?boatId]                    voyage:view   → {voyage: Voyage | null} (in progress)
//   GET    /api/voyages/{id}                               voyage:view   → Voyage
//   POST   /api/voyages                                    voyage:create → 201 Voyage
//   PATCH  /api/voyages/{id}                               voyage:update → Voyage
//   POST   /api/voyages/{id}/duplicate                     voyage:create → 201 Voyage (unsaved duplicate)
//   POST   /api/voyages/{id}/discard                       voyage:create → 204 (unsaved duplicates only)
//   POST   /api/voyages/{id}/create-return {isBallast = true, groupInMission = false} voyage:create
//          → 201 Voyage (ports swapped); once per voyage: 200 with the return already created
//   POST   /api/voyages/{id}/start {fuelTankLevelLiters, engineHoursStart, engineReadings, actualAt} voyage:start → 204
//   POST   /api/voyages/{id}/end   {fuelTankLevelLiters, engineHoursEnd, engineReadings, actualAt}   voyage:end → {maintenance_due}
//   POST   /api/voyages/{id}/cancel {reason}               voyage:cancel → 204
//   GET    /api/boats/{boatId}/last-readings               voyage:view   → {fuel_tank_level_liters, engine_hours, source}
//
// Stops:
//   GET    /api/voyages/{id}/stops                       voyage:view   → {data: VoyageStop[]} by sequence
//   POST   /api/voyages/{id}/stops {id, stopType, …}     voyage:update → 201 VoyageStop (200 on a replay)
//   PATCH  /api/voyages/{id}/stops/{stopId}              voyage:update → VoyageStop
//   DELETE /api/voyages/{id}/stops/{stopId}              voyage:update → 204
//   PUT    /api/voyages/{id}/stops/reorder {stopIds}     voyage:update → 204
//
// Itinerary (itinerary_handlers.cpp, lock_replacement_handlers.cpp, lock_info_handlers.cpp):
//   GET    /api/voyages/{id}/planned-locks  voyage:view → {data: PlannedLock[], itinerary: {status, error_message,
//          departure_at, departure_is_actual, engine, distance_km, duration_minutes, arrival_eta, computed_at,
//          stops: [{id, sequence, stop_type, port, planned_at, actual_at, loi_planche_hours, segment_index, eta}]}}
//   POST /api/voyages/{id}/planned-locks, POST …/planned-locks/recalculate, PUT …/planned-locks/reorder,
//   PATCH/DELETE …/planned-locks/{lockId}, GET …/lock-alternatives?isrs&q, POST …/swap-lock, POST …/replan,
//   GET …/hydrometeo ({perLock, stations [{name, fairwayName, lat, lon, category, value, unit, alarmStatus,
//   stale, measuredAt}], available}), GET …/lock-hours.
#pragma once
#include "core/context.h"
#include "core/http/router.h"
#include "voyages/providers.h"

namespace halovarde::voyages {

// Registers every voyage route and the itinerary job on the services' job runner.
void RegisterVoyageRoutes(http::Router& router, Services& services, VoyagePorts ports);

}  // namespace halovarde::voyages
