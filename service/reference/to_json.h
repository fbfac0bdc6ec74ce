// The reference's answers as JSON: the planned route and the lock details other subsystems
// store or forward, and the small conversions every reference handler shares.
#pragma once
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>

#include "reference/network.h"
#include "reference/route_planner.h"

namespace halovarde::reference {

// A planned route as JSON (the answer of GET /api/reference/route), for the subsystems that
// store or forward one.
boost::json::object RouteToJson(const RouteResult& route);

// A reference lock with its details (chambers, limits, contacts, kilometre, nearest gauging
// station), as GET /api/locks/{id} answers it; field names follow the lock progress.
boost::json::object LockToJson(const Network& network, const Lock& lock);

// `v` rounded to `decimals` decimal places.
double RoundTo(double v, int decimals);

// The text, or null when absent.
boost::json::value Nullable(const std::optional<std::string>& text);

}  // namespace halovarde::reference
