// The voyage's journal and what the boatman's screen reads beside it.
//
// Journal (write body camelCase, answers snake_case; event_record.h):
//   GET    /api/voyages/{id}/events              voyage:view         → {data: VoyageEvent[]} journal order
//   POST   /api/voyages/{id}/events {id, eventType, eventAt, …} voyage_event:create → 201 VoyageEvent
//          (200 with the stored event on a replay of the id; 409 ID_TAKEN for an id used elsewhere;
//          410 EVENT_DELETED once deleted)
//   PATCH  /api/voyages/{id}/events/{eventId}    voyage_event:create → VoyageEvent (start/end carried to the voyage)
//   DELETE /api/voyages/{id}/events/{eventId}    voyage_event:create → 204 (start/end refused; again: 204)
//
// Progress and checks (progress_handlers.cpp):
//   GET    /api/voyages/{id}/lock-progress        voyage:view → {locks, counters {passed, expected_total, remaining},
//          distance_km, duration_minutes}; locks[].id is the reference lock's id (else "planned-lock:<id>")
//   GET    /api/voyages/{id}/progress             voyage:view → {progress {distance_traveled_km, distance_remaining_km,
//          next_lock_name, last_latitude, last_longitude, last_position_at, last_speed_ms, progress_percentage,
//          locks_passed, total_locks, estimated_arrival_at}, boat_heading_deg, speed {avg_kmh, max_kmh},
//          next_lock_distance_km, navigated_km}; positions from the position subsystem's track when it has
//          one (TrackSource), else from the events
//   GET    /api/voyages/{id}/route-check          voyage:view → {checked, ok, engine, route {distance_km, locks_count},
//          dimensions {length_m, beam_m, draft_m}, error_message}
//   GET    /api/voyages/{id}/next-bridge          voyage:view → {lowest_bridge {name, clearance_cm, margin_cm, verdict} | null,
//          air_draught_cm, air_draught_max_cm} (the boat's air draught for this voyage and its maximum; either may be null)
//   GET    /api/voyages/{id}/lock-gates           voyage:view → {data: [{name, has_gates, gate_a {lat, lng} | null,
//          gate_b {lat, lng} | null}]} the planned locks in route order
//
// Crew relay and report:
//   POST   /api/voyages/{id}/crew-change {at?}      voyage_event:create → 201 VoyageEvent (crew_change at `at`,
//          null: now; the caller becomes captain of record; in progress only)
//   GET    /api/voyages/{id}/report-pdf             voyage:view → application/pdf "rapport-voyage-<reference>.pdf"
//
// Tracking link (tracking_handlers.cpp), voyage:update:
//   GET    /api/voyages/{id}/tracking-link/info     → {has_link, revoked_at, email, last_shared_at, access_count, last_access_at}
//   POST   /api/voyages/{id}/tracking-link {email, also_update_partner, regenerate_token}
//          → {email_sent, sent_to, email_error, tracking_url, expires_at, partner_updated, partner_id?, partner_name?,
//          partner_reason?, partner_message? (why the charterer's partner record kept its e-mail)}; 429 past 5 sends an hour
//   POST   /api/voyages/{id}/tracking-link/revoke   → {revoked_at} (every token ends)
//
// Beside it:
//   GET    /api/voyages/{id}/notices?lang        voyage:view         → {enabled, status, fairways, items}
#pragma once
#include <functional>
#include <memory>

#include "core/context.h"
#include "core/http/router.h"
#include "journal/providers.h"
#include "reference/reference_service.h"

namespace halovarde::journal {

// What the journal's handlers reach beyond the request.
struct JournalDeps {
  Services* services = nullptr;
  reference::NetworkHolder* network = nullptr;
  // Read at each request (a source may be plugged in after start-up).
  std::function<std::shared_ptr<NoticesSource>()> notices;
  std::function<std::shared_ptr<TrackSource>()> track;
};

// A handler that also takes the dependencies (held by copy), as a route's handler.
using DepsHandler = http::Response (*)(http::Request&, Context&, const JournalDeps&);
http::Handler Bind(const JournalDeps& deps, DepsHandler fn);

void RegisterJournalRoutes(http::Router& router, const JournalDeps& deps);

// Handler files register their routes here.
void RegisterNoticeHandlers(http::Router& router, const JournalDeps& deps);
void RegisterEventHandlers(http::Router& router, const JournalDeps& deps);
void RegisterProgressHandlers(http::Router& router, const JournalDeps& deps);
void RegisterCrewHandlers(http::Router& router, const JournalDeps& deps);
void RegisterReportHandlers(http::Router& router, const JournalDeps& deps);
void RegisterTrackingHandlers(http::Router& router, const JournalDeps& deps);

}  // namespace halovarde::journal
