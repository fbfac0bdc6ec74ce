// Positions, maps and nearby traffic.
//
// Ingest, from the on-board relay (a boat's ingest key as bearer token; `Idempotency-Key`: the
// batch id, so a batch sent twice is applied once):
//   POST /api/ingest/nmea {lines: [NMEA 0183 line, optional TAG block "\c:<unix seconds>*hh\"]}
//        → {lines, sentences, ais_messages, accepted, stored, refused {reason: count}}
// Ingest keys (shown once, stored as SHA-256):
//   GET  /api/boats/{id}/ingest-keys                      boat:view   → {data: [{id, label, created_at, last_used_at,
//   revoked_at}]} POST /api/boats/{id}/ingest-keys {label?}             boat:update → 201 {id, key, label, created_at}
//   POST /api/boats/{id}/ingest-keys/{keyId}/revoke       boat:update → {id, revoked_at}
//
// A boat (boat:view; current-position and ais-static are the fleet's, read through its port):
//   GET  /api/boats/{id}/ais-declared-voyage   → {destination_text, draught_meters, eta_declared, updated_at}
//   GET  /api/boats/{id}/position-stream       → event stream: "position" (as the live channel's
//        boat_position), "lock_proximity" {voyage_id, event_type enter|leave, planned_lock_id, lock_name, triggered_at}
//
// A voyage (voyage:view):
//   GET  /api/voyages/{id}/route-map           → {ok, voyage {reference, boat_name, departure_port, arrival_port,
//        status}, route {paths, bbox} | null, locks [{name, waterway, latitude, longitude, passed, is_next, eta,
//        isrs}]}
//   GET  /api/voyages/{id}/trace?compact=1     → {segments: [[{lat, lng}]], point_count}; without compact each
//        point also has `at`, `speed_knots`, `course_deg`
//   GET  /api/voyages/{id}/gps-statistics      → {point_count, real_distance_km, planned_distance_km, avg_speed_kmh,
//        max_speed_kmh, moving_minutes, stopped_minutes, stops [{lat, lng, minutes, started_at, ended_at}]}
//   GET  /api/voyages/{id}/weather-now?lat&lng → {weather {…} (absent without a weather source), position {from_ais,
//   ais_at}}
//
// The organisation (voyage:view):
//   GET  /api/organization/fleet-positions     → {data: [{boat_id, boat_name, last_latitude, last_longitude,
//        last_position_at, voyage_id, voyage_reference, is_off_route, is_chartered, owner_org_name,
//        progress_percentage, locks_passed, total_locks, distance_remaining_km, next_lock_name, estimated_arrival_at,
//        barges}]}
//   GET  /api/ais/nearby/snapshot?bbox=W,S,E,N[&source_boat_id] → {boats: NearbyBoat[]}
//   GET  /api/ais/nearby/stream?bbox=…[&source_boat_id]         → event stream "snapshot" {boats}, "update" {boats}
//
// Streams alone accept the token as `access_token` in the query (an EventSource sends no header).
//
// Public: GET /tiles/relief/{z}/{x}/{y}.png → the relief tile (Terrarium PNG); 404 without a relief source.
#pragma once
#include "core/context.h"
#include "core/http/router.h"
#include "positions/tracker.h"

namespace halovarde::positions {

struct PositionDeps {
  Services* services = nullptr;
  Tracker* tracker = nullptr;
};

using DepsHandler = http::Response (*)(http::Request&, Context&, const PositionDeps&);
http::Handler Bind(const PositionDeps& deps, DepsHandler fn);
// Declares an event stream's GET route: a member holding `permission`, the token accepted in the
// query as well.
void AddStreamRoute(http::Router& router, std::string path, const char* permission, http::Handler handler);

void RegisterIngestHandlers(http::Router& router, const PositionDeps& deps);
void RegisterBoatHandlers(http::Router& router, const PositionDeps& deps);
void RegisterVoyageMapHandlers(http::Router& router, const PositionDeps& deps);
void RegisterFleetMapHandlers(http::Router& router, const PositionDeps& deps);
void RegisterNearbyHandlers(http::Router& router, const PositionDeps& deps);
void RegisterTileHandlers(http::Router& router, const PositionDeps& deps);

// Query members checked before anything is read: a box "W,S,E,N" of finite degrees with W < E,
// S < N and at most `max_span` degrees on a side; a coordinate pair. Throw 422 VALIDATION_ERROR.
Box ParseBox(const std::string& text, double max_span = 5.0);
double ParseCoordinate(const std::optional<std::string>& text, const char* name, double limit);

}  // namespace halovarde::positions
