/*
 * Connects the partners to the service: their routes, and their demo rows only for a fresh seed,
 * because SeedDemoPartners() does not check for existing ones.
 */
#include "commercial/module.h"

#include "commercial/partners.h"

namespace halovarde::commercial {

void CommercialModule::RegisterRoutes(http::Router& router) { RegisterPartnerRoutes(router); }

void CommercialModule::SeedDemo(DemoSeed& seed) {
  if (seed.fresh) SeedDemoPartners(seed.conn, seed.now);
}

}  // namespace halovarde::commercial
