// The reference read endpoints (places, ports, locks, nomenclatures, kilometre points, bridges,
// nearest place, berths, routes). Every one needs a signed-in member and no permission.
// Registering also loads the network from the reference tables (service start).
#pragma once
#include "core/context.h"
#include "core/http/router.h"
#include "reference/to_json.h"  // RouteToJson and LockToJson, for the subsystems that forward them

namespace halovarde::reference {

void RegisterReferenceRoutes(http::Router& router, Services& services);

}  // namespace halovarde::reference
