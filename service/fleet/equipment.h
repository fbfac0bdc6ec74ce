// On-board equipment of a boat and the stock items that fit it.
//
//   GET    /api/boats/{id}/equipments                       boat:view        → {data: Equipment[]}
//   POST   /api/boats/{id}/equipments                       inventory:create → 201 Equipment
//   GET    /api/equipments/{id}                             boat:view        → Equipment
//   PATCH  /api/equipments/{id}                             inventory:update → Equipment
//   DELETE /api/equipments/{id}                             inventory:delete → 204 (soft)
//   POST   /api/equipments/{id}/compatible-items {item_id, recommended_quantity = 1}
//                                                           inventory:update → 201 CompatibleItem
//   DELETE /api/equipments/{id}/compatible-items/{itemId}   inventory:update → 204
//
// Equipment: id, boat_id, name (required), category ("engine", "auxiliary", "pump", "hydraulic",
// "electric", "navigation", "safety", "comfort", "other" (default)), status ("operational"
// (default), "maintenance_needed", "out_of_service"), manufacturer, model, serial_number,
// last_inspection_date, next_inspection_date, notes, created_at, updated_at,
// compatible_items: [CompatibleItem].
// CompatibleItem: item_id, recommended_quantity, reference, name, current_stock, unit (the stock
// catalogue's; null when the item is no longer known).
#pragma once
#include "fleet/providers.h"
#include "core/http/router.h"

namespace halovarde::fleet {

void RegisterEquipmentRoutes(http::Router& router, const FleetProviders& providers);

}  // namespace halovarde::fleet
