// Progress along the route over HTTP: the planned locks passed by the journal (by reference id,
// else by name), distances from the passed locks and the recorded positions, the route check
// the lowest bridge against the air draught, and the planned locks' gates.
#include <chrono>
#include <thread>

#include "journal_fixture.h"
#include "reference/reference_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

class Progress : public JournalTest {
 protected:
  // Waits for the background itinerary to settle, then answers the lock progress.
  json::object LockProgress(const std::string& id) {
    for (int i = 0; i < 200; ++i) {
      auto body = Get("/api/voyages/" + id + "/planned-locks");
      if (body.empty() || Str(body.at("itinerary").at("status")) != "pending") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Get("/api/voyages/" + id + "/lock-progress");
  }
  HttpResult Post(const std::string& id, json::object body) {
    return c.PostJson("/api/voyages/" + id + "/events", body, A());
  }
};

TEST_F(Progress, LockEventsPassThePlannedLocksAndMoveTheDistances) {
  std::string v = RunningVoyage("2026-12-18T06:00:00.000Z");
  auto before = LockProgress(v);
  const auto& locks = before.at("locks").as_array();
  ASSERT_GE(locks.size(), 3u) << json::serialize(before);
  int total = static_cast<int>(locks.size());
  EXPECT_EQ(before.at("counters"), (json::object{{"passed", 0}, {"expected_total", total}, {"remaining", total}}));
  EXPECT_TRUE(before.at("distance_km").is_number());
  auto net = svc.app().network().Current();
  for (const auto& l : locks) {
    // Ids are the reference locks' ids, as lock events carry them.
    ASSERT_NE(net->FindLock(Str(l.at("id"))), nullptr) << json::serialize(l);
    EXPECT_FALSE(l.at("chambers").as_array().empty());
  }
  auto far = Get("/api/voyages/" + v + "/progress");
  EXPECT_TRUE(far.at("navigated_km").is_null());  // no position: nothing measured
  EXPECT_TRUE(far.at("speed").at("avg_kmh").is_null());
  EXPECT_EQ(Str(far.at("progress").at("next_lock_name")), Str(locks.at(0).at("name")));

  // The first by its reference id, the second by its name at the head of the description.
  ASSERT_EQ(Post(v, {{"eventType", "lock_in"}, {"eventAt", "2026-12-18T07:00:00.000Z"}, {"lockId", locks.at(0).at("id")}}).status, 201);
  ASSERT_EQ(Post(v, {{"eventType", "lock_out"}, {"eventAt", "2026-12-18T07:20:00.000Z"}, {"lockId", locks.at(0).at("id")}}).status, 201);
  std::string second = Str(locks.at(1).at("name"));
  ASSERT_EQ(Post(v, {{"eventType", "lock_passage"}, {"eventAt", "2026-12-18T08:00:00.000Z"}, {"description", second + " — bassinée rapide"}}).status, 201);

  auto after = Get("/api/voyages/" + v + "/lock-progress");
  EXPECT_EQ(after.at("counters").at("passed"), 2);
  EXPECT_EQ(after.at("counters").at("remaining"), total - 2);
  EXPECT_EQ(after.at("locks").at(0).at("passed"), true);
  EXPECT_EQ(Str(after.at("locks").at(0).at("passed_at")), "2026-12-18T07:00:00.000Z");
  EXPECT_EQ(Str(after.at("locks").at(1).at("passed_at")), "2026-12-18T08:00:00.000Z");
  EXPECT_EQ(after.at("locks").at(2).at("passed"), false);

  auto mid = Get("/api/voyages/" + v + "/progress");
  double traveled = mid.at("progress").at("distance_traveled_km").to_number<double>();
  double remaining = mid.at("progress").at("distance_remaining_km").to_number<double>();
  EXPECT_GT(traveled, 0);
  EXPECT_NEAR(traveled + remaining, after.at("distance_km").to_number<double>(), 0.02);
  EXPECT_EQ(Str(mid.at("progress").at("next_lock_name")), Str(locks.at(2).at("name")));

  // Two recorded positions (at the second and the third lock, an hour apart) measure the track.
  auto p1 = net->FindLock(Str(locks.at(1).at("id")))->position, p2 = net->FindLock(Str(locks.at(2).at("id")))->position;
  ASSERT_EQ(Post(v, {{"eventType", "note"}, {"eventAt", "2026-12-18T08:05:00.000Z"}, {"latitude", p1.lat}, {"longitude", p1.lon}}).status, 201);
  ASSERT_EQ(Post(v, {{"eventType", "note"}, {"eventAt", "2026-12-18T09:05:00.000Z"}, {"latitude", p2.lat}, {"longitude", p2.lon}}).status, 201);
  auto tracked = Get("/api/voyages/" + v + "/progress");
  EXPECT_GT(tracked.at("navigated_km").to_number<double>(), 0);
  EXPECT_NEAR(tracked.at("speed").at("avg_kmh").to_number<double>(), tracked.at("navigated_km").to_number<double>(), 0.02);
  EXPECT_NEAR(tracked.at("next_lock_distance_km").to_number<double>(), 0, 0.5);  // at the third lock
  EXPECT_DOUBLE_EQ(tracked.at("progress").at("last_latitude").to_number<double>(), p2.lat);

  EXPECT_EQ(c.Get("/api/voyages/" + v + "/lock-progress", B()).status, 404);
  EXPECT_EQ(c.Get("/api/voyages/" + v + "/progress", B()).status, 404);
}

TEST_F(Progress, RouteCheckAndLowestBridgeOfThePlannedVoyage) {
  std::string v = NewVoyage();
  LockProgress(v);
  auto check = Get("/api/voyages/" + v + "/route-check");
  EXPECT_EQ(check.at("checked"), true);
  EXPECT_EQ(check.at("ok"), true);
  EXPECT_GT(check.at("route").at("locks_count").to_number<int>(), 0);
  EXPECT_DOUBLE_EQ(check.at("dimensions").at("length_m").to_number<double>(), 85.0);
  EXPECT_DOUBLE_EQ(check.at("dimensions").at("draft_m").to_number<double>(), 2.6);

  // (A boat too high for a bridge is routed elsewhere by the planner, so "blocked" is for a route
  // computed before the air draught grew.) The route's lowest bridge stands 700 cm clear. Without an air draught on the voyage, the
  // boat's height above its keel less its draught is used (650 − 260 cm).
  auto lowest = Get("/api/voyages/" + v + "/next-bridge").at("lowest_bridge");
  ASSERT_TRUE(lowest.is_object());
  ASSERT_EQ(lowest.at("clearance_cm"), 700);
  EXPECT_EQ(Str(lowest.at("verdict")), "ok");
  EXPECT_EQ(lowest.at("margin_cm"), 310);

  auto tall = c.PostJson("/api/boats", {{"name", "Le Haut"}, {"length_overall", 85.0}, {"beam_overall", 9.5},
                                        {"draft_max", 2.6}, {"height_above_keel_cm", 1000}}, A());
  std::string tall_voyage = NewVoyage({}, "", Str(Created(tall)["id"]));  // 740 cm with its wheelhouse up
  LockProgress(tall_voyage);
  struct Case {
    std::string voyage;
    int air_draught;
    std::string verdict;
    int margin;
  };
  const std::vector<Case> cases = {
      {v, 680, "tight", 20}, {v, 600, "ok", 100}, {tall_voyage, 600, "lower", 100}, {tall_voyage, 690, "lower", 10}};
  for (const auto& k : cases) {
    ASSERT_EQ(c.PatchJson("/api/voyages/" + k.voyage, {{"airDraughtCm", k.air_draught}}, A()).status, 200);
    LockProgress(k.voyage);
    auto answer = Get("/api/voyages/" + k.voyage + "/next-bridge");
    auto got = answer.at("lowest_bridge");
    ASSERT_TRUE(got.is_object()) << k.air_draught;
    EXPECT_EQ(Str(got.at("verdict")), k.verdict) << k.air_draught;
    EXPECT_EQ(got.at("margin_cm"), k.margin) << k.air_draught;
    // The air draughts the verdict was made with, for the chart's own verdicts: the voyage's, and
    // the boat's height above its keel less its draught (390 and 740 cm).
    EXPECT_EQ(answer.at("air_draught_cm"), k.air_draught);
    EXPECT_EQ(answer.at("air_draught_max_cm"), k.voyage == v ? 390 : 740) << k.air_draught;
  }
  EXPECT_EQ(c.Get("/api/voyages/" + v + "/next-bridge", B()).status, 404);
}

TEST_F(Progress, LockGatesOfThePlannedLocksWhereTheReferenceKnowsThem) {
  std::string v = NewVoyage();
  auto locks = LockProgress(v).at("locks").as_array();
  auto gates = Get("/api/voyages/" + v + "/lock-gates").at("data").as_array();
  ASSERT_EQ(gates.size(), locks.size());
  auto net = svc.app().network().Current();
  int with_gates = 0;
  for (std::size_t i = 0; i < locks.size(); ++i) {
    const auto& g = gates[i].as_object();
    SCOPED_TRACE(Str(g.at("name")));
    EXPECT_EQ(g.at("name"), locks[i].at("name"));  // route order
    const reference::Lock* ref = net->FindLock(Str(locks[i].at("id")));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(g.at("has_gates").as_bool(), ref->gate_a.has_value());
    if (!ref->gate_a) {
      EXPECT_TRUE(g.at("gate_a").is_null());
      EXPECT_TRUE(g.at("gate_b").is_null());
      continue;
    }
    ++with_gates;
    EXPECT_DOUBLE_EQ(g.at("gate_a").at("lat").to_number<double>(), ref->gate_a->lat);
    EXPECT_DOUBLE_EQ(g.at("gate_a").at("lng").to_number<double>(), ref->gate_a->lon);
    EXPECT_DOUBLE_EQ(g.at("gate_b").at("lng").to_number<double>(), ref->gate_b->lon);
    // The gates stand a chamber's length apart, about the lock's position.
    EXPECT_LT(reference::HaversineM(*ref->gate_a, ref->position), 300);
    EXPECT_GT(reference::HaversineM(*ref->gate_a, *ref->gate_b), 100);
  }
  // Gennevilliers to Rouen: Notre-Dame-de-la-Garenne's gates are not mapped, the others' are.
  EXPECT_EQ(with_gates, static_cast<int>(locks.size()) - 1);
  EXPECT_EQ(c.Get("/api/voyages/" + v + "/lock-gates", B()).status, 404);
}

}  // namespace
}  // namespace halovarde::testing
