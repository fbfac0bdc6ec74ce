// The regulatory logbook and the crew's working time.
//
// Logbook (logbook_handlers.cpp), permissions logbook_regulatory:…:
//   GET    /api/logbook/operating-modes                       view   → {data: [{code, label, description}]}
//   GET    /api/logbook/crew-members                          view   → {data: [{id, first_name, last_name}]}
//   GET    /api/boats/{boatId}/logbook-regulatory?from&to     view   → {data: LogbookDay[]} newest first
//   POST   /api/boats/{boatId}/logbook-regulatory/{date} {operating_mode}
//          create (a new day, filled from the voyages and sessions: 201) or update (its mode: 200) → LogbookDay
//   POST   /api/boats/{boatId}/logbook-regulatory/{date}/regenerate  update → {voyages, navigation_minutes, day}
//   GET    /api/boats/{boatId}/logbook-regulatory/pdf?from&to view   → application/pdf "livre-de-bord-<from>.pdf"
//   POST   /api/logbook-entries/{entryId}/crew {user_id, crew_function, work_periods?}  create → 201 LogbookDay
//   PATCH  /api/logbook-crew/{crewId} {crew_function?, work_periods?}                    update → LogbookDay
//   DELETE /api/logbook-crew/{crewId}                                                     delete → LogbookDay
//   POST   /api/logbook-entries/{entryId}/sign {password}     sign   → LogbookDay (signed_at, signed_by_*,
//          content_hash: SHA-256 of the canonical content); 422 INVALID_PASSWORD, 429 TOO_MANY_ATTEMPTS
// A signed day refuses every change with 409 LOGBOOK_DAY_SIGNED; a day not over yet refuses its
// signature with 409 LOGBOOK_DAY_IN_PROGRESS; a member whose session is open is not edited
// (409 CREW_MEMBER_LIVE). Adding or removing a member is carried over to the day's sessions.
//
// Crew sessions (crew_handlers.cpp): reads need voyage:view or voyage_event:create; writes need
// voyage_event:create and a base role among org_owner, org_admin, manager, capitaine (else 403).
//   GET    /api/boats/{boatId}/crew-session                   → {session | null} the open one
//   GET    /api/boats/{boatId}/crew-session/last              → {session | null} the latest
//   GET    /api/boats/{boatId}/crew-session/pauses            → {data: CrewPause[]} of the open session
//   GET    /api/boats/{boatId}/crew-session/history?limit     → {data: CrewSession[] with pauses} newest first
//   POST   /api/boats/{boatId}/crew-session {member_user_ids?, captain_user_id, start_location_name?,
//          start_latitude?, start_longitude?, started_at?, resume_mode?}
//          → 201 CrewSession (opened, a relay or a resumed day) or 200 (the open one corrected in place);
//          409 CREW_DAY_CLOSED_TODAY {ended_at} with resume_mode "ask" (or none)
//   POST   /api/boats/{boatId}/crew-session/close {end_location_name?, end_latitude?, end_longitude?, ended_at?}
//          → CrewSession; 409 CREW_SESSION_NOT_OPEN
//   POST   /api/boats/{boatId}/crew-session/pauses {reason? | member_user_id?} → 201 CrewPause; 409 CREW_PAUSE_RUNNING
//   PATCH  /api/boats/{boatId}/crew-session/pauses/{pauseId}  → CrewPause ended now
//   POST   /api/boats/{boatId}/crew-session/members/replace {from_user_id, to_user_id} → CrewSession
//   PATCH  /api/boats/{boatId}/crew-session/{sessionId}/times {started_at?, ended_at?}       → CrewSession
//   PATCH  /api/boats/{boatId}/crew-session/{sessionId}/members/{userId}/times {joined_at}   → CrewSession
//   PATCH  /api/boats/{boatId}/crew-session/pauses/{pauseId}/times {started_at?, ended_at?}  → CrewPause
//   GET    /api/boats/{boatId}/last-known-location            → {location_name | null}
//   GET    /api/crew-eligible-members                         → {data: [{id, first_name, last_name, email, roles}]}
// Corrections keep the times in order and apart from the boat's other sessions, and refuse to
// change a signed logbook day (409 LOGBOOK_DAY_SIGNED); the days they touch are rebuilt.
//
// Working time (crew_time_handlers.cpp):
//   GET    /api/crew-time/team-stats?from&to       user:view      → {users: [{user_id, first_name, last_name,
//          email, days_worked, sessions_count, total_hours}]}
//   GET    /api/crew-time/stats?from&to[&user_id]  a member; another's needs user:view
//          → {user_id, total_hours, days_worked, per_day: [{day, boat_id, boat_name, sessions, hours}]}
//   GET    /api/analytics/work-time?from&to[&boat_id]  analytics:view → {people, totals, open_sessions}
#pragma once
#include "core/context.h"
#include "core/http/router.h"
#include "org/users.h"

namespace halovarde::logbook {

struct LogbookDeps {
  org::PasswordConfirmation* confirmation = nullptr;  // the App's; outlives the routes
};

void RegisterLogbookHandlers(http::Router& router, const LogbookDeps& deps);
void RegisterCrewHandlers(http::Router& router);
void RegisterCrewTimeHandlers(http::Router& router);

}  // namespace halovarde::logbook
