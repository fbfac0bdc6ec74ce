// The reference read endpoints (places, ports, locks, nomenclatures, kilometre points, bridges,
// nearest place, berths, routes). Every one needs a signed-in member and no permission. The
// look-ups use the network in force of `network`.
#pragma once
#include "core/context.h"
#include "core/http/router.h"
#include "reference/to_json.h"  // RouteToJson and LockToJson, for the subsystems that forward them
#include "reference/network.h"
#include "reference/reference_service.h"
#include "reference/route_planner.h"

namespace halovarde::reference {

void RegisterReferenceRoutes(http::Router& router, NetworkHolder& network);

}  // namespace halovarde::reference
