// The used-oil control log (CDNI): deliveries of oily waste to reception stations.
//
//   GET    /api/oil-waste-deliveries[?boat_id=]   boat:view   → {data, total} newest first
//   GET    /api/oil-waste-deliveries/{id}         boat:view   → Delivery
//   POST   /api/oil-waste-deliveries              fuel:create → 201 Delivery
//   PATCH  /api/oil-waste-deliveries/{id}         fuel:update → Delivery
//   DELETE /api/oil-waste-deliveries/{id}         fuel:delete → 204 (soft)
//
// Delivery: id, boat_id (required, a live boat of the fleet), delivery_date (YYYY-MM-DD, today
// when left out), waste_type ("bilge_water", "used_oil" (default), "used_grease", "oil_filters",
// "oily_rags", "other"), quantity (> 0), unit ("l" (default), "m3", "kg"), station_name,
// location, confirmation_reference, station_stamped (bool), notes, created_at, updated_at.
//
//   GET /api/oil-waste-deliveries/carnet/pdf?boat_id=   boat:view → the boat's control booklet (PDF,
//       attachment "carnet-huiles-usees.pdf"): its identity and every delivery with totals per unit.
#pragma once
#include <memory>

#include "core/http/router.h"
#include "core/resource/resource.h"

namespace halovarde::fleet {

std::shared_ptr<const resource::Resource> OilWasteResource();
void RegisterOilWasteRoutes(http::Router& router);

}  // namespace halovarde::fleet
