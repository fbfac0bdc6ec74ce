// The reference read endpoints, registered by RegisterReferenceRoutes. Each parses its query,
// asks the store or the network in force, and answers; bad parameters answer one
// VALIDATION_ERROR naming them all.
#pragma once
#include "core/context.h"
#include "core/http/request.h"
#include "core/http/response.h"
#include "reference/reference_service.h"

namespace halovarde::reference::handlers {

// Ports and berths (place_handlers.cpp).
http::Response Places(http::Request& req, Context& ctx);
http::Response EurisPorts(http::Request& req, Context& ctx);
http::Response Berths(http::Request& req, Context& ctx);
http::Response IsrsSearch(http::Request& req, Context& ctx);
http::Response LocodeLookup(http::Request& req, Context& ctx);
http::Response NearestPlace(http::Request& req, Context& ctx, NetworkHolder& network);

// Locks (lock_handlers.cpp).
http::Response EurisLocks(http::Request& req, Context& ctx);
http::Response Locks(http::Request& req, Context& ctx);
http::Response LocksNearby(http::Request& req, Context& ctx, NetworkHolder& network);
http::Response LockDetails(http::Request& req, Context& ctx, NetworkHolder& network);

// Goods, dangerous goods and ship types (nomenclature_handlers.cpp).
http::Response HsCodes(http::Request& req, Context& ctx);
http::Response ShipTypes(http::Request& req, Context& ctx);
http::Response Adn(http::Request& req, Context& ctx);

// Kilometre points, bridges and kilometre marks of the waterways (waterway_handlers.cpp).
http::Response NearestPk(http::Request& req, Context& ctx, NetworkHolder& network);
http::Response Bridges(http::Request& req, Context& ctx, NetworkHolder& network);
http::Response DistanceMarks(http::Request& req, Context& ctx, NetworkHolder& network);

// The route planner (route_handlers.cpp).
http::Response PlanRoute(http::Request& req, Context& ctx, NetworkHolder& network);

}  // namespace halovarde::reference::handlers
