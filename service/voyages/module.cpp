/*
 * Forwards the module's entry points to the voyage code, handing on the services and ports it was
 * built with.
 */
#include "voyages/module.h"

#include "demo/ids.h"
#include "voyages/consumption_observations.h"
#include "voyages/demo.h"
#include "voyages/routes.h"

namespace halovarde::voyages {

void VoyagesModule::RegisterRoutes(http::Router& router) { RegisterVoyageRoutes(router, services_, ports_); }

std::shared_ptr<fleet::ConsumptionObservations> VoyagesModule::ConsumptionObservations() {
  return std::make_shared<VoyageConsumptionObservations>();
}

void VoyagesModule::SeedDemo(DemoSeed& seed) {
  // A fresh seed skips the query; otherwise one existing voyage of the shipowner is enough to add
  // nothing.
  if (seed.fresh || seed.conn.Query("SELECT 1 FROM voyages WHERE organization_id = ?", {demo::kShipownerId}).empty())
    SeedDemoVoyages(seed.conn, ports_.network, ports_.journal);
}

}  // namespace halovarde::voyages
