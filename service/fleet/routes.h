// Every endpoint of the fleet register (boats, engines, consumption, look-up, positions,
// used-oil log, equipment).
#pragma once
#include "core/http/router.h"
#include "fleet/providers.h"

namespace halovarde::jobs {
class JobRunner;
}

namespace halovarde::fleet {

void RegisterFleetRoutes(http::Router& router, const FleetProviders& providers);
// The fleet's background job kinds (register look-ups); before the runner starts.
void RegisterFleetJobs(jobs::JobRunner& runner, const FleetProviders& providers);

}  // namespace halovarde::fleet
