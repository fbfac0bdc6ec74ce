// A boat's consumption profile and its recalibration (the model itself: consumption_model.h).
//
//   GET  /api/boats/{id}/consumption-profile        boat:view   → Profile (below)
//   POST /api/boats/{id}/consumption/recalibrate    boat:update → Calibration
//
// Profile: {
//   boat_id,
//   engine_profile: {display_name|null, brand, model, power_hp, power_kw, propulsion_engines, is_default},
//   model: {power_hp, full_load_lph, idle_lph, idle_share, reference_speed_knots, sfc_l_per_kwh},
//   calibration: Calibration,
//   theoretical_curve: [{speed_knots, liters_per_hour}]     (calibrated, 0 … max(9, top speed))
//   observed_points:   [{speed_knots, liters_per_hour, samples}],
//   recent_voyages:    [{voyage_id, reference, route, closed_at, estimated_liters, actual_liters}] }
// Calibration: {factor, voyages_used, refills_used, expected_accuracy_pct, std_dev_pct|null,
//               real_liters, estimated_liters, calibrated_at|null}
#pragma once
#include "fleet/providers.h"
#include <string>

#include "core/context.h"
#include "core/http/router.h"

namespace halovarde::fleet {

// What other subsystems need to estimate a voyage's fuel with the boat's model.
struct BoatConsumptionModel {
  double power_hp = 0;
  bool is_default_power = false;
  double factor = 1;
};
// Throws ApiError 404 when the boat is not the organisation's.
BoatConsumptionModel LoadConsumptionModel(Context& ctx, const std::string& boat_id);
// factor × L(v) × hours for the boat (litres).
double EstimateVoyageLiters(const BoatConsumptionModel& model, double mean_speed_knots, double engine_hours);

void RegisterConsumptionRoutes(http::Router& router, const FleetProviders& providers);

}  // namespace halovarde::fleet
