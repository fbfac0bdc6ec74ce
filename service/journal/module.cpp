#include "journal/module.h"

#include "journal/routes.h"

namespace halovarde::journal {

void JournalModule::RegisterRoutes(http::Router& router) {
  auto& providers = providers_;
  RegisterJournalRoutes(router, {.services = &services_,
                                 .network = &network_,
                                 .notices = [&providers] { return providers.notices; }});
}

}  // namespace halovarde::journal
