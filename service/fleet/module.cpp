/*
 * Plugs the fleet's routes, jobs and demo data into the application.
 */
#include "fleet/module.h"

#include "demo/ids.h"
#include "fleet/demo.h"
#include "fleet/routes.h"

namespace halovarde::fleet {

void FleetModule::RegisterRoutes(http::Router& router) { RegisterFleetRoutes(router, providers_); }

void FleetModule::RegisterJobs(jobs::JobRunner& runner) { RegisterFleetJobs(runner, providers_); }

void FleetModule::SeedDemo(DemoSeed& seed) {
  // This one boat stands for the whole demo fleet: once its row exists, even marked deleted, only
  // a fresh seed inserts again.
  if (seed.fresh || seed.conn.Query("SELECT 1 FROM boats WHERE id = ?", {demo::kBoatVaillantId}).empty())
    SeedDemoFleet(seed.conn, seed.now);
}

}  // namespace halovarde::fleet
