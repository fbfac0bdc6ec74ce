/*
 * Wires the journal's endpoints to the module's services and network, and seeds the demo journal.
 */
#include "journal/module.h"

#include "core/capabilities.h"
#include "core/config.h"
#include "journal/demo.h"
#include "journal/routes.h"

namespace halovarde::journal {

void JournalModule::RegisterRoutes(http::Router& router) {
  auto& providers = providers_;
  // The callbacks read the providers at each call, so a source plugged in after registration is
  // still seen.
  RegisterJournalRoutes(router, {.services = &services_,
                                 .network = &network_,
                                 .notices = [&providers] { return providers.notices; },
                                 .track = [&providers] { return providers.track; }});
}

void JournalModule::SeedDemo(DemoSeed& seed) {
  auto net = network_.Current();
  // Without locks in the current network, seeding asks for a fresh one through its own connection.
  if (net->dataset().locks.empty()) net = network_.Fresh(seed.conn);
  SeedDemoJournal(seed, services_.capabilities->Files(), *net, TrackingOrigin(services_.settings));
}

}  // namespace halovarde::journal
