// The planner on small fixtures: shortest distances against Floyd–Warshall, dimension limits
// routing around or refusing, positions between nodes, stops.
#include "reference/grid_dataset.h"
#include "reference/network.h"
#include "reference/route_planner.h"

#include <gtest/gtest.h>

#include <random>

namespace halovarde::reference {
namespace {

Waterway Line(std::string id, std::vector<LonLat> axis, std::optional<double> beam = {}) {
  Waterway w;
  w.id = w.name = std::move(id);
  w.axis = std::move(axis);
  w.max_beam_m = beam;
  return w;
}

Lock LockAt(std::string name, std::string waterway, LonLat p, double length, double width) {
  Lock l;
  l.id = l.name = std::move(name);
  l.waterway_id = std::move(waterway);
  l.position = p;
  l.chambers = {{length, width}};
  return l;
}

RouteResult Plan(const std::shared_ptr<const Network>& net, std::vector<LonLat> stops, BoatDimensions boat = {}) {
  RouteRequest req;
  for (LonLat p : stops) req.waypoints.push_back({p, "", ""});
  req.boat = boat;
  return MakeGraphRoutePlanner(net)->Plan(req);
}

TEST(GraphPlanner, ShortestDistancesMatchFloydWarshallOnAGrid) {
  GridSpec shape;
  shape.rows = 9;
  shape.cols = 9;
  shape.removed = 0.25;
  shape.seed = 42;
  Grid grid = MakeGrid(shape);
  const int n = static_cast<int>(grid.crossings.size());
  std::vector<std::vector<double>> d(n, std::vector<double>(n, kUnreachable));
  for (int i = 0; i < n; ++i) d[i][i] = 0;
  for (auto [a, b] : grid.links) d[a][b] = d[b][a] = HaversineM(grid.crossings[a], grid.crossings[b]);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) d[i][j] = std::min(d[i][j], d[i][k] + d[k][j]);
  const std::vector<LonLat> crossings = grid.crossings;
  auto net = std::make_shared<const Network>(std::move(grid.dataset));
  for (int i = 0; i < n; i += 4)
    for (int j = 0; j < n; j += 3) {
      const RouteResult r = Plan(net, {crossings[i], crossings[j]});
      if (d[i][j] == kUnreachable) {
        EXPECT_EQ(r.error_code, "NO_CONNECTION") << i << "→" << j;
      } else {
        ASSERT_TRUE(r.ok) << r.error_message;
        EXPECT_NEAR(r.distance_km * 1000, d[i][j], 1e-6) << i << "→" << j;
      }
    }
}

// Two ways from W to E: a short canal with a narrow lock, a long river with a wide one.
class Diamond : public ::testing::Test {
 protected:
  void SetUp() override {
    Dataset ds;
    ds.snap_tolerance_m = 10;
    ds.waterways = {Line("canal", {kW, {2.25, 48.02}, kE}, 5.2),
                    Line("river", {kW, {2.25, 48.20}, kE})};
    ds.locks = {LockAt("Écluse étroite", "canal", {2.25, 48.02}, 38.5, 5.2),
                LockAt("Grande écluse", "river", {2.25, 48.20}, 185, 12)};
    Bridge low;
    low.id = low.name = "Pont bas";
    low.waterway_id = "river";
    low.position = {2.40, 48.10};
    low.clearance_cm = 520;
    ds.bridges = {low};
    net_ = std::make_shared<const Network>(std::move(ds));
  }
  static constexpr LonLat kW{2.0, 48.0}, kE{2.5, 48.0};
  std::shared_ptr<const Network> net_;
};

TEST_F(Diamond, RoutesAroundANarrowLockAndRefusesWhenNothingFits) {
  const RouteResult narrow = Plan(net_, {kW, kE}, {38, 5.0, 1.5, 4.0});
  ASSERT_TRUE(narrow.ok);
  ASSERT_EQ(narrow.locks.size(), 1u);
  EXPECT_EQ(narrow.locks[0].name, "Écluse étroite");
  const RouteResult wide = Plan(net_, {kW, kE}, {38, 6.0, 1.5, 4.0});
  ASSERT_TRUE(wide.ok);
  EXPECT_EQ(wide.locks[0].name, "Grande écluse");
  EXPECT_GT(wide.distance_km, narrow.distance_km * 1.3);
  ASSERT_TRUE(wide.lowest_bridge);
  EXPECT_EQ(wide.lowest_bridge->name, "Pont bas");
  // Too wide for the canal and too high for the river's bridge: refused, both reasons named
  // along the shortest way, which is the canal.
  const RouteResult none = Plan(net_, {kW, kE}, {38, 6.0, 1.5, 5.5});
  ASSERT_FALSE(none.ok);
  EXPECT_EQ(none.error_code, "DIMENSIONS");
  ASSERT_EQ(none.obstacles.size(), 2u);
  EXPECT_EQ(none.obstacles[0].kind, "waterway");
  EXPECT_EQ(none.obstacles[1].kind, "lock");
  EXPECT_EQ(none.obstacles[1].message, "Écluse étroite : sas de 5,20 m de large, trop étroit pour une largeur de 6,00 m");
  // Unknown dimensions set no limit.
  EXPECT_TRUE(Plan(net_, {kW, kE}).ok);
}

TEST_F(Diamond, PositionsBetweenNodesAndStops) {
  // Both ends on the canal's first stretch: the direct way, no lock.
  const RouteResult same = Plan(net_, {{2.05, 48.004}, {2.15, 48.012}}, {38, 5.0, 1.5, 4.0});
  ASSERT_TRUE(same.ok);
  EXPECT_TRUE(same.locks.empty());
  EXPECT_NEAR(same.distance_km, HaversineM({2.05, 48.004}, {2.15, 48.012}) / 1000, 0.1);
  // A stop on the river: the lock falls in the leg that passes it.
  const RouteResult before = Plan(net_, {kW, {2.125, 48.10}, kE}, {38, 5.0, 1.5, 4.0});
  const RouteResult after = Plan(net_, {kW, {2.375, 48.10}, kE}, {38, 5.0, 1.5, 4.0});
  ASSERT_TRUE(before.ok);
  ASSERT_TRUE(after.ok);
  ASSERT_EQ(before.locks.size(), 1u);
  ASSERT_EQ(after.locks.size(), 1u);
  EXPECT_EQ(before.locks[0].name, "Grande écluse");
  EXPECT_EQ(before.locks[0].segment_index, 1);
  EXPECT_EQ(after.locks[0].segment_index, 0);
  EXPECT_EQ(before.paths.size(), 2u);
  EXPECT_EQ(before.legs[1].lock_count, 1);
  EXPECT_NEAR(before.distance_km, after.distance_km, 0.05);
  // Back and forth through the lock: passed twice, once per leg, with growing ETAs.
  const RouteResult loop = Plan(net_, {kW, {2.375, 48.10}, kW}, {38, 6.0, 1.5, 4.0});
  ASSERT_TRUE(loop.ok);
  ASSERT_EQ(loop.locks.size(), 2u);
  EXPECT_EQ(loop.locks[0].segment_index, 0);
  EXPECT_EQ(loop.locks[1].segment_index, 1);
  EXPECT_GT(loop.locks[1].eta_minutes, loop.locks[0].eta_minutes + loop.locks[0].passage_minutes);
  // The stop exactly at the lock: counted once, in the leg that reaches it.
  const RouteResult at_lock = Plan(net_, {kW, {2.25, 48.20}, kE}, {38, 5.0, 1.5, 4.0});
  ASSERT_TRUE(at_lock.ok);
  ASSERT_EQ(at_lock.locks.size(), 1u);
  EXPECT_EQ(at_lock.locks[0].segment_index, 0);
  // Off the network.
  EXPECT_EQ(Plan(net_, {kW, {3.5, 49.0}}).error_code, "OFF_NETWORK");
}

TEST(GraphPlanner, BranchesMeetMidCourseAndKilometresGiveTheLength) {
  // A branch ending on a river's course 40 m off its axis joins it there.
  Dataset ds;
  ds.snap_tolerance_m = 100;
  Waterway river = Line("river", {{2.0, 48.0}, {2.2, 48.0}});
  river.km_anchors = {{0, 100}, {HaversineM({2.0, 48.0}, {2.2, 48.0}), 110}};  // 10 official km
  ds.waterways = {river, Line("branch", {{2.1, 48.1}, {2.1, 48.00036}})};
  auto net = std::make_shared<const Network>(std::move(ds));
  const RouteResult r = Plan(net, {{2.0, 48.0}, {2.1, 48.1}});
  ASSERT_TRUE(r.ok) << r.error_message;
  EXPECT_NEAR(r.distance_km, 5 + HaversineM({2.1, 48.1}, {2.1, 48.00036}) / 1000, 0.01);
  EXPECT_EQ(r.waterway_ids, (std::vector<std::string>{"river", "branch"}));
}

TEST(GraphPlanner, ALockAtTheEndOfAnAxisIsPassedIntoTheNextWaterway) {
  Dataset ds;
  ds.waterways = {Line("canal", {{2.0, 48.0}, {2.1, 48.0}}), Line("river", {{2.1, 48.0}, {2.2, 48.0}})};
  ds.locks = {LockAt("Écluse de jonction", "canal", {2.1, 48.0}, 40, 5.1)};
  auto net = std::make_shared<const Network>(std::move(ds));
  const RouteResult r = Plan(net, {{2.02, 48.0}, {2.18, 48.0}});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.locks.size(), 1u);
  EXPECT_EQ(r.locks[0].name, "Écluse de jonction");
  EXPECT_FALSE(Plan(net, {{2.02, 48.0}, {2.18, 48.0}}, {50, 5.0, 1.0, 3.0}).ok);
}

}  // namespace
}  // namespace halovarde::reference
