/*
 * Gathers the fleet's parts behind two calls: one hands every part the router, with the providers
 * where it takes them, and the other registers the look-up job kind with the job runner.
 */
#include "fleet/routes.h"

#include "fleet/boats.h"
#include "fleet/consumption.h"
#include "fleet/datasheet.h"
#include "fleet/engines.h"
#include "fleet/equipment.h"
#include "fleet/oil_waste.h"
#include "fleet/photos.h"
#include "fleet/positions.h"
#include "fleet/register_lookup.h"

namespace halovarde::fleet {

void RegisterFleetRoutes(http::Router& router, const FleetProviders& providers) {
  RegisterBoatRoutes(router);
  RegisterLookupRoutes(router, providers);
  // Takes the AI provider alone, dereferenced here, so `providers.ai` must be set before the
  // routes are registered.
  RegisterDatasheetRoutes(router, *providers.ai);
  RegisterEngineRoutes(router, providers);
  RegisterConsumptionRoutes(router, providers);
  RegisterPhotoRoutes(router);
  RegisterPositionRoutes(router, providers);
  RegisterOilWasteRoutes(router);
  RegisterEquipmentRoutes(router, providers);
}

void RegisterFleetJobs(jobs::JobRunner& runner, const FleetProviders& providers) { RegisterLookupJobs(runner, providers); }

}  // namespace halovarde::fleet
