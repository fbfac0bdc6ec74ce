// The reference read endpoints (places, ports, locks, nomenclatures, kilometre points, bridges,
// nearest place, berths, routes). Every one needs a signed-in member and no permission.
// Registering also loads the network from the reference tables (service start).
#pragma once
#include <boost/json/object.hpp>

#include "core/context.h"
#include "core/http/router.h"
#include "reference/route_planner.h"

namespace halovarde::reference {

void RegisterReferenceRoutes(http::Router& router, Services& services);

// A planned route as JSON (the answer of GET /api/reference/route), for the subsystems that
// store or forward one.
boost::json::object RouteToJson(const RouteResult& route);

}  // namespace halovarde::reference
