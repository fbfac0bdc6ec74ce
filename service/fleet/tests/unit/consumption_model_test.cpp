// The consumption model: installed power, the theoretical curve and the calibration.
#include <gtest/gtest.h>

#include <cmath>

#include "fleet/consumption_model.h"

namespace halovarde::fleet::consumption {
namespace {

// The tests follow the model from engine power to a theoretical curve, then to voyage estimates
// and the factor that fits them to real consumption. Most use 680 hp, which burns 125 l/h at 8
// knots, so estimates are easy to check by hand: 10 hours at 8 knots make 1250 litres. The last
// test groups measured voyages by speed without the theoretical curve.
TEST(ConsumptionModel, InstalledPowerSumsPropulsionEnginesInHorsepower) {
  struct Case {
    std::vector<EnginePower> engines;
    double hp;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{{true, 500, std::nullopt}, {true, std::nullopt, 300}}, 908},  // 300 kW × 1.36 = 408
      {{{true, 500, 999}}, 500},                                       // hp wins when both are known
      {{{true, 500, std::nullopt}, {false, 80, std::nullopt}}, 500},  // a generator does not push
      {{{true, std::nullopt, 100.4}}, 137},                            // rounded per engine
      {{{true, std::nullopt, std::nullopt}}, 0},
  };
  // Exact comparison of doubles works because each engine is rounded to whole horsepower: 100.4 ×
  // 1.36 = 136.54 gives 137.
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(InstalledPowerHp(cases[i].engines), cases[i].hp) << "case " << i;
}

TEST(ConsumptionModel, TheCurveRisesWithTheCubeOfSpeedUpToFullLoad) {
  const double power = 680;  // 500 kW: 125 l/h at full load
  const double full = 125, idle = full * kIdleShare;
  struct Case {
    double speed, lph;
  };
  // Half of 8 knots adds an eighth of the span between idle and full load. Negative speeds count
  // as idle, and beyond 8 knots the curve stays flat.
  for (auto k : std::vector<Case>{{-3, idle}, {0, idle}, {4, idle + (full - idle) / 8}, {8, full}, {12, full}})
    EXPECT_NEAR(TheoreticalLitresPerHour(power, k.speed), k.lph, 1e-9) << k.speed;
  auto curve = Curve(power, 1.5, 9);
  // From 0 to 9 knots by half knots makes 19 points, so index 16 is 8 knots.
  ASSERT_EQ(curve.size(), 19u);
  EXPECT_EQ(curve.front().speed_knots, 0);
  EXPECT_EQ(curve.back().speed_knots, 9);
  EXPECT_NEAR(curve[16].liters_per_hour, 1.5 * full, 1e-9);
  for (std::size_t i = 1; i < curve.size(); ++i) EXPECT_GE(curve[i].liters_per_hour, curve[i - 1].liters_per_hour);
  // 10 hours × 125 l/h × 1.2 = 1500 litres.
  EXPECT_NEAR(VoyageEstimateLiters(power, 1.2, {0, 10, 8, 0}), 1500, 1e-9);
}

TEST(ConsumptionModel, CalibrationIsTheRatioOfSumsOverUsableVoyages) {
  const double power = 680;
  // Estimates at 8 knots: 125 l/h.
  auto c = Calibrate(power, {{1500, 10, 8, 2}, {2250, 20, 8, 1}, {0, 10, 8, 0}, {500, 0, 8, 1}});
  // The voyage without litres and the one without hours are left out; the refills of the other two
  // add up to 2 + 1.
  EXPECT_EQ(c.voyages_used, 2);
  EXPECT_EQ(c.refills_used, 3);
  EXPECT_DOUBLE_EQ(c.real_liters, 3750);
  EXPECT_DOUBLE_EQ(c.estimated_liters, 3750);
  // Both sums are 3750 litres, hence 1.0, where averaging the ratios 1.2 and 0.9 would give 1.05.
  EXPECT_DOUBLE_EQ(c.factor, 1.0);
  // Residuals +20 % and −10 %: sample standard deviation 21.2 %.
  ASSERT_TRUE(c.std_dev_pct);
  EXPECT_NEAR(*c.std_dev_pct, std::sqrt(0.045) * 100, 1e-9);
  // The 450 is the squared deviation in percent, and 35² is divided by the voyages plus one: √(450
  // + 408.3) is about 29.3.
  EXPECT_NEAR(c.expected_accuracy_pct, std::sqrt(450 + 35 * 35 / 3.0), 1e-9);
}

TEST(ConsumptionModel, AccuracyNarrowsWithVoyagesAndFactorsStayPlausible) {
  const double power = 680;
  auto none = Calibrate(power, {});
  EXPECT_EQ(none.factor, 1);
  EXPECT_EQ(none.voyages_used, 0);
  EXPECT_EQ(none.expected_accuracy_pct, kUncalibratedAccuracyPct);
  EXPECT_FALSE(none.std_dev_pct);

  auto one = Calibrate(power, {{1250, 10, 8, 1}});
  // One voyage gives no sample deviation, so 17.5 takes its place; the result is about 30.3.
  EXPECT_NEAR(one.expected_accuracy_pct, std::sqrt(17.5 * 17.5 + 35 * 35 / 2.0), 1e-9);
  std::vector<VoyageSample> steady(20, VoyageSample{1250, 10, 8, 1});
  auto many = Calibrate(power, steady);
  EXPECT_LT(many.expected_accuracy_pct, one.expected_accuracy_pct);
  EXPECT_GE(many.expected_accuracy_pct, 3);
  // Each sample equals its estimate, so there is no spread, and only 35² / 21 is left: about 7.6
  // %.
  EXPECT_NEAR(*many.std_dev_pct, 0, 1e-9);

  // A refill typed with a zero too many cannot make the model ten times thirstier.
  EXPECT_EQ(Calibrate(power, {{12500, 1, 8, 1}}).factor, kMaxFactor);
  EXPECT_EQ(Calibrate(power, {{1, 10, 8, 1}}).factor, kMinFactor);
}

TEST(ConsumptionModel, ObservedPointsGroupByHalfKnot) {
  // 6.1 and 5.9 knots both fall on 6, at 50 and 60 l/h, hence 55; 8.3 goes to 8.5, and the voyage
  // of zero hours is dropped.
  auto points = ObservedPoints({{100, 2, 6.1, 1}, {120, 2, 5.9, 1}, {300, 2, 8.3, 1}, {50, 0, 7, 1}});
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].speed_knots, 6);
  EXPECT_EQ(points[0].samples, 2);
  EXPECT_DOUBLE_EQ(points[0].liters_per_hour, 55);
  EXPECT_EQ(points[1].speed_knots, 8.5);
  EXPECT_EQ(points[1].samples, 1);
}

}  // namespace
}  // namespace halovarde::fleet::consumption
