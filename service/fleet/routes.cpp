#include "fleet/routes.h"

#include "fleet/boats.h"
#include "fleet/consumption.h"
#include "fleet/engines.h"
#include "fleet/equipment.h"
#include "fleet/oil_waste.h"
#include "fleet/positions.h"
#include "fleet/register_lookup.h"

namespace halovarde::fleet {

void RegisterFleetRoutes(http::Router& router) {
  RegisterBoatRoutes(router);
  RegisterLookupRoutes(router);
  RegisterEngineRoutes(router);
  RegisterConsumptionRoutes(router);
  RegisterPositionRoutes(router);
  RegisterOilWasteRoutes(router);
  RegisterEquipmentRoutes(router);
}

}  // namespace halovarde::fleet
