/*
 * Builds the one set of dependencies that all the voyage handler groups share, then registers each
 * group on the router.
 */
#include "voyages/routes.h"

#include "reference/reference_service.h"
#include "voyages/handler_support.h"

namespace halovarde::voyages {

void RegisterVoyageRoutes(http::Router& router, Services& services, VoyagePorts ports) {
  auto& providers = ports.providers;
  auto& network = ports.network;
  // The two lambdas read the providers at each call, so a source plugged in after registration is
  // still found. The references and pointers lead to the objects behind `ports`, not to this
  // by-value copy.
  HandlerDeps deps{.queue = std::make_shared<JobItineraryQueue>(services, network),
                   .hydrometeo = [&providers] { return providers.hydrometeo; },
                   .source_references = [&providers] { return providers.source_references; },
                   .network = &network,
                   .journal = &ports.journal};
  RegisterVoyageHandlers(router, deps);
  RegisterVoyageStatusHandlers(router, deps);
  RegisterStopHandlers(router, deps);
  RegisterItineraryHandlers(router, deps);
  RegisterLockReplacementHandlers(router, deps);
  RegisterLockInfoHandlers(router, deps);
}

}  // namespace halovarde::voyages
