// The register look-up by MMSI / ENI, for creating a boat or completing one. A job belongs to
// the organisation that started it: another organisation's id answers 404.
//
//   POST /api/boats/lookup/start {mmsi?, eni?, boat_id?}  boat:create or boat:update
//        → 201 {pending_id}     (mmsi: 9 digits, eni: 8 digits, at least one; `boat_id` names the
//                                 boat being completed, left out of the conflicts)
//   GET  /api/boats/lookup/poll/{pending_id}             boat:create or boat:update
//        → {done, error|null, sources: [{name, status, latency_ms|null, reason|null}],
//           draft: {boat fields…, current_destination}, draft_sources: {field: {source}},
//           warnings: [text], conflicts: [{type, field, boat_name?, boat_id?}], can_create}
//
// Sources, in merge order: "Registre ANFR" (by ENI, else MMSI) and "AIS" (by MMSI). A source's
// status is "pending" while it runs, then "success", "empty", "error" or "skipped" (not
// configured, or its code not given: reason "Source non configurée", "ENI non fourni",
// "MMSI non fourni"). Every job ends: a source that does not answer within its time-out ends in
// "error", and a poll past the job's deadline closes whatever is still pending, so `done`
// always arrives. A "claimed_by_other_org" conflict carries only its type and field.
#pragma once
#include "fleet/providers.h"
#include "core/http/router.h"

namespace halovarde::jobs {
class JobRunner;
}

namespace halovarde::fleet {

// The look-up job kind ("fleet.boat_lookup"); register before the runner starts.
void RegisterLookupJobs(jobs::JobRunner& runner, const FleetProviders& providers);

void RegisterLookupRoutes(http::Router& router, const FleetProviders& providers);

}  // namespace halovarde::fleet
