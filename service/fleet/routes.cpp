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

void RegisterFleetRoutes(http::Router& router) {
  RegisterBoatRoutes(router);
  RegisterLookupRoutes(router);
  RegisterDatasheetRoutes(router);
  RegisterEngineRoutes(router);
  RegisterConsumptionRoutes(router);
  RegisterPhotoRoutes(router);
  RegisterPositionRoutes(router);
  RegisterOilWasteRoutes(router);
  RegisterEquipmentRoutes(router);
}

void RegisterFleetJobs(jobs::JobRunner& runner) { RegisterLookupJobs(runner); }

}  // namespace halovarde::fleet
