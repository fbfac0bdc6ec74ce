// Every endpoint of the fleet register (boats, engines, consumption, look-up, positions,
// used-oil log, equipment).
#pragma once
#include "core/http/router.h"

namespace halovarde::fleet {

void RegisterFleetRoutes(http::Router& router);

}  // namespace halovarde::fleet
