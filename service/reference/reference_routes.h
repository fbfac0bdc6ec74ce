// The reference read endpoints (places, ports, locks, nomenclatures, kilometre points, bridges,
// nearest place, berths, routes). Every one needs a signed-in member and no permission. The
// look-ups use the network in force of `network`.
#pragma once
#include <boost/json/object.hpp>

#include "core/context.h"
#include "core/http/router.h"
#include "reference/network.h"
#include "reference/reference_service.h"
#include "reference/route_planner.h"

namespace halovarde::reference {

void RegisterReferenceRoutes(http::Router& router, NetworkHolder& network);

// A planned route as JSON (the answer of GET /api/reference/route), for the subsystems that
// store or forward one.
boost::json::object RouteToJson(const RouteResult& route);

// A reference lock with its details (chambers, limits, contacts, kilometre, nearest gauging
// station), as GET /api/locks/{id} answers it; field names follow the lock progress.
boost::json::object LockToJson(const Network& network, const Lock& lock);

}  // namespace halovarde::reference
