#include "voyages/routes.h"

#include "reference/reference_service.h"
#include "voyages/handler_support.h"

namespace halovarde::voyages {

VoyageProviders& Providers() {
  static VoyageProviders providers;
  return providers;
}

void RegisterVoyageRoutes(http::Router& router, Services& services) {
  HandlerDeps deps{.queue = std::make_shared<JobItineraryQueue>(services),
                   .hydrometeo = [] { return Providers().hydrometeo; },
                   .source_references = [] { return Providers().source_references; },
                   .network = [] { return reference::CurrentNetwork(); }};
  RegisterVoyageHandlers(router, deps);
  RegisterVoyageStatusHandlers(router, deps);
  RegisterStopHandlers(router, deps);
  RegisterItineraryHandlers(router, deps);
  RegisterLockReplacementHandlers(router, deps);
  RegisterLockInfoHandlers(router, deps);
}

}  // namespace halovarde::voyages
