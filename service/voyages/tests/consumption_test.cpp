// Ended voyages feed their boat's consumption profile over HTTP: the gauge and hour-meter
// readings of start and end become the recent voyages, the calibration count and its figures.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/clock.h"
#include "voyage_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

using Consumption = VoyageTest;

std::string HoursAgo(std::chrono::hours h) {
  return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - h));
}

// The model's flow for 680 ch at `knots` (fleet's consumption model: full load 0.25 l/kWh,
// 8 % at idle, the cube of the speed up to 8 knots).
double TheoreticalLph(double knots) {
  double x = std::clamp(knots / 8, 0.0, 1.0);
  return 680 / 1.36 * 0.25 * (0.08 + 0.92 * x * x * x);
}

TEST_F(Consumption, EndedVoyagesReachTheProfileWithTheirReadings) {
  std::string main = Str(Created(c.PostJson("/api/boats/" + boat + "/engines",
                                            {{"label", "Moteur principal"}, {"is_main", true}, {"power_hp", 680}}, A()))["id"]);
  auto before = c.Get("/api/boats/" + boat + "/consumption-profile", A()).Json();
  EXPECT_TRUE(before.at("recent_voyages").as_array().empty());

  struct Leg {
    std::string label;
    json::object start, end;
    std::chrono::hours started, ended;  // ago
    double liters, hours;
  };
  auto readings = [&](double hours) { return json::array{{{"boat_engine_id", main}, {"hours", hours}}}; };
  const std::vector<Leg> legs = {
      {"main hours and gauge, decimal comma", {{"fuelTankLevelLiters", "12000"}, {"engineHoursStart", "1200,5"}},
       {{"fuelTankLevelLiters", 10500}, {"engineHoursEnd", 1214}}, 60h, 46h, 1500, 13.5},
      {"the main engine read on its own counter", {{"fuelTankLevelLiters", 10500}, {"engineReadings", readings(1214)}},
       {{"fuelTankLevelLiters", 9000}, {"engineReadings", readings(1230)}}, 40h, 26h, 1500, 16},
      {"fuel taken on during the voyage: no litres measured", {{"fuelTankLevelLiters", 9000}, {"engineHoursStart", 1230}},
       {{"fuelTankLevelLiters", 11000}, {"engineHoursEnd", 1242}}, 20h, 8h, 0, 12},
  };
  std::vector<std::string> references;
  double estimated = 0;
  for (const auto& leg : legs) {
    auto v = CreateVoyage({{"departurePort", "Paris"}, {"departurePlaceCode", "FRPAR"}, {"arrivalPort", "Rouen"},
                           {"arrivalPlaceCode", "FRURO"}});
    std::string id = Str(v["id"]);
    references.push_back(Str(v["reference"]));
    json::object start = leg.start, end = leg.end;
    start["actualAt"] = HoursAgo(leg.started);
    end["actualAt"] = HoursAgo(leg.ended);
    auto started = Action(id, "start", start);
    ASSERT_EQ(started.status, 204) << leg.label << ": " << started.body;
    auto route = WaitItinerary(id);
    ASSERT_EQ(Str(route.at("itinerary").at("status")), "ready") << leg.label;
    auto ended = Action(id, "end", end);
    ASSERT_EQ(ended.status, 200) << leg.label << ": " << ended.body;
    auto voyage = GetVoyage(id);
    EXPECT_NEAR(Num(voyage.at("engine_hours_end")) - Num(voyage.at("engine_hours_start")), leg.hours, 1e-9) << leg.label;
    // The mean speed is the planned route over the engine hours.
    double knots = Num(route.at("itinerary").at("distance_km")) / 1.852 / leg.hours;
    if (leg.liters > 0) estimated += TheoreticalLph(knots) * leg.hours;
  }

  auto profile = c.Get("/api/boats/" + boat + "/consumption-profile", A()).Json();
  auto recent = profile.at("recent_voyages").as_array();
  ASSERT_EQ(recent.size(), legs.size());
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const auto& shown = recent[legs.size() - 1 - i];  // the latest closed first
    EXPECT_EQ(Str(shown.at("reference")), references[i]) << legs[i].label;
    EXPECT_EQ(Str(shown.at("route")), "Paris → Rouen") << legs[i].label;
    EXPECT_FALSE(Str(shown.at("closed_at")).empty()) << legs[i].label;
    EXPECT_FALSE(shown.at("estimated_liters").is_null()) << legs[i].label;
    if (legs[i].liters > 0) EXPECT_EQ(Num(shown.at("actual_liters")), legs[i].liters) << legs[i].label;
    else EXPECT_TRUE(shown.at("actual_liters").is_null()) << legs[i].label;
  }
  // The ends recalibrated the model on the two voyages whose gauge measured the fuel used.
  auto calibration = profile.at("calibration");
  EXPECT_EQ(Num(calibration.at("voyages_used")), 2);
  EXPECT_EQ(Num(calibration.at("refills_used")), 2);
  EXPECT_EQ(Num(calibration.at("real_liters")), 3000);
  EXPECT_NEAR(Num(calibration.at("estimated_liters")), estimated, 1e-6);
  EXPECT_NEAR(Num(calibration.at("factor")), std::clamp(3000 / estimated, 0.3, 3.0), 1e-9);
  EXPECT_FALSE(calibration.at("std_dev_pct").is_null());
  EXPECT_FALSE(calibration.at("calibrated_at").is_null());
  EXPECT_FALSE(profile.at("observed_points").as_array().empty());

  // "Recalibrer" finds the same voyages; another organisation sees nothing of the boat.
  auto recalibrated = c.PostJson("/api/boats/" + boat + "/consumption/recalibrate", json::object(), A()).Json();
  EXPECT_EQ(Num(recalibrated.at("voyages_used")), 2);
  EXPECT_EQ(c.Get("/api/boats/" + boat + "/consumption-profile", B()).status, 404);
}

}  // namespace
}  // namespace halovarde::testing
