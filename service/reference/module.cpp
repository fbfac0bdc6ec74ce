/*
 * Fills the in-memory network over a briefly held connection, then registers the endpoints that
 * read it.
 */
#include "reference/module.h"

#include "reference/reference_routes.h"

namespace halovarde::reference {

void ReferenceModule::RegisterRoutes(http::Router& router) {
  {
    auto conn = services_.database->Acquire();
    network_.Reload(*conn);
  }
  RegisterReferenceRoutes(router, network_);
}

}  // namespace halovarde::reference
