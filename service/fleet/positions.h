// Read-outs of the position subsystem for a boat sheet. Until that subsystem records anything
// (or when it has nothing for the boat) both answer "no data yet": null values, never guesses.
//
//   GET /api/boats/{id}/ais-static        boat:view → {last_static_at, mmsi, name, eni, imo, ais_class,
//                                                      hazard_cones, loaded, callsign, ship_type_code,
//                                                      inland_ship_type, length_meters, beam_meters,
//                                                      draught_meters}   (all null: nothing received)
//   GET /api/boats/{id}/current-position  boat:view → {position: {latitude, longitude, speed_knots,
//                                                      course_deg, heading_deg, navigation_status,
//                                                      received_at, voyage_id, accuracy_m} | null, source,
//                                                      source_priority, recorded_at, age_seconds, stale,
//                                                      ais_warnings [{code, speed_kmh | silence_seconds}]}
#pragma once
#include "fleet/providers.h"
#include "core/http/router.h"

namespace halovarde::fleet {

void RegisterPositionRoutes(http::Router& router, const FleetProviders& providers);

}  // namespace halovarde::fleet
