// What a completed voyage tells the fleet's consumption model, from its readings and route.
#include <gtest/gtest.h>

#include "voyages/consumption_observations.h"

namespace halovarde::voyages {
namespace {

TEST(ConsumptionObservation, ReadingsAndRouteGiveLitresHoursAndSpeed) {
  // Expected values for one voyage. An empty knots means that no speed can be told, which differs
  // from a speed of zero.
  struct Case {
    std::string label;
    store::ClosedVoyageMeasures voyage;
    double liters;
    int measurements;
    double hours;
    std::optional<double> knots;
    std::string route;
  };
  // The base voyage burns 12000 - 10500 = 1500 litres and runs 1214 - 1200.5 = 13.5 hours. Each
  // case changes a copy of it, so a row shows just what sets it apart.
  auto voyage = [](auto change) {
    store::ClosedVoyageMeasures v{"v1", "V-TEST-1", "Conflans", "Rouen", "2026-05-04T18:00:00.000Z",
                                  12000, 10500, 1200.5, 1214, 13.5, 250};
    change(v);
    return v;
  };
  // Speed is km / 1.852 / hours: 250 km in 13.5 h is about 10 knots, in 9 h about 15. A gauge that
  // rose by 500 litres gives 0 litres and no measurement, not -500. Missing hours or distance
  // leave the speed empty, which also avoids a division by zero.
  const std::vector<Case> cases = {
      {"gauge, main hour-meter and route", voyage([](auto&) {}), 1500, 1, 13.5, 250 / 1.852 / 13.5, "Conflans → Rouen"},
      {"the level went up (fuel taken on)", voyage([](auto& v) { v.fuel_end = 12500; }), 0, 0, 13.5,
       250 / 1.852 / 13.5, "Conflans → Rouen"},
      {"no gauge at the end", voyage([](auto& v) { v.fuel_end.reset(); }), 0, 0, 13.5, 250 / 1.852 / 13.5,
       "Conflans → Rouen"},
      {"engines read one by one", voyage([](auto& v) { v.hours_start.reset(), v.longest_engine_run_hours = 9; }), 1500,
       1, 9, 250 / 1.852 / 9, "Conflans → Rouen"},
      {"no hours at all", voyage([](auto& v) { v.hours_end.reset(), v.longest_engine_run_hours.reset(); }), 1500, 1, 0,
       std::nullopt, "Conflans → Rouen"},
      {"no route", voyage([](auto& v) { v.route_km.reset(), v.arrival_port.clear(); }), 1500, 1, 13.5, std::nullopt,
       "Conflans → ?"},
  };
  for (const auto& k : cases) {
    auto o = ObservationOf(k.voyage);
    EXPECT_EQ(o.voyage_id, "v1") << k.label;
    EXPECT_EQ(o.closed_at, "2026-05-04T18:00:00.000Z") << k.label;
    EXPECT_DOUBLE_EQ(o.actual_liters, k.liters) << k.label;
    // Holds the number of usable gauge measurements, 1 or 0, so that a 0 in litres can be told
    // from a real reading.
    EXPECT_EQ(o.refills, k.measurements) << k.label;
    EXPECT_DOUBLE_EQ(o.engine_hours, k.hours) << k.label;
    // Stops before the optional is dereferenced below when only one side has a speed.
    ASSERT_EQ(o.mean_speed_knots.has_value(), k.knots.has_value()) << k.label;
    if (k.knots) EXPECT_NEAR(*o.mean_speed_knots, *k.knots, 1e-9) << k.label;
    EXPECT_EQ(o.route, k.route) << k.label;
  }
}

}  // namespace
}  // namespace halovarde::voyages
