// The itinerary's planning and lock replacement on a small network, without storage: what the
// planner is asked, what a plan leaves to store, and the choices of a replan.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "reference/network.h"
#include "voyages/itinerary_planner.h"
#include "voyages/lock_replacement.h"

namespace halovarde::voyages {
namespace {
namespace json = boost::json;
using reference::LonLat;

// Two ways from the western port to the eastern one: a short canal with a narrow lock, a long
// river with a wide one; a third lock far away.
class SmallNetwork : public ::testing::Test {
 protected:
  // Longitude comes first. Both ways start and end on these exact points, which is what joins them
  // into one network.
  static constexpr LonLat kW{2.0, 48.0}, kE{2.5, 48.0};

  // Without a beam the waterway itself sets no limit on width, and only its locks do.
  static reference::Waterway Line(std::string id, std::string name, std::vector<LonLat> axis,
                                  std::optional<double> beam = {}) {
    reference::Waterway w;
    w.id = std::move(id);
    w.name = std::move(name);
    w.axis = std::move(axis);
    w.max_beam_m = beam;
    return w;
  }
  static reference::Lock LockAt(std::string name, std::string isrs, std::string waterway, LonLat p, double width) {
    reference::Lock l;
    // The id is derived from the code, so the tests can write "id-FRNAR" without looking it up.
    l.id = "id-" + isrs;
    l.name = std::move(name);
    l.isrs = std::move(isrs);
    l.waterway_id = std::move(waterway);
    l.position = p;
    // A single chamber, so the width given is the one that decides whether a boat passes.
    l.chambers = {{120, width}};
    return l;
  }
  static reference::Port PortAt(std::string name, std::string locode, LonLat p) {
    reference::Port port;
    port.id = "port-" + locode;
    port.name = std::move(name);
    port.locode = std::move(locode);
    port.position = p;
    return port;
  }

  void SetUp() override {
    reference::Dataset ds;
    ds.snap_tolerance_m = 10;
    // The canal bends only to 48.02 and the river up to 48.20, so the canal is the shorter way and
    // is taken whenever the boat fits its 5.2 m. The third line touches neither.
    ds.waterways = {Line("canal", "Canal court", {kW, {2.25, 48.02}, kE}, 5.2),
                    Line("river", "Rivière longue", {kW, {2.25, 48.20}, kE}),
                    Line("far", "Canal lointain", {{4.0, 49.0}, {4.2, 49.0}})};
    // Each lock sits exactly on its waterway's axis, the first two on the bend, well within the 10
    // m snapping tolerance.
    ds.locks = {LockAt("Écluse étroite", "FRNAR", "canal", {2.25, 48.02}, 5.2),
                LockAt("Grande écluse", "FRWID", "river", {2.25, 48.20}, 12),
                LockAt("Écluse lointaine", "FRFAR", "far", {4.1, 49.0}, 12)};
    ds.ports = {PortAt("Port de l'Ouest", "FRWES", kW), PortAt("Port de l'Est", "FREST", kE)};
    // The planner and the tests share this one constant network, so pointers from FindLock can be
    // compared directly.
    net_ = std::make_shared<const reference::Network>(std::move(ds));
    planner_ = reference::MakeGraphRoutePlanner(net_);
  }

  // A voyage from the western to the eastern port of a boat 5 m wide (the canal fits).
  static PlanFacts Facts() {
    PlanFacts f;
    f.version = 3;
    f.kind = "voyage";
    f.departure_port = "Port de l'Ouest";
    f.departure_code = "FRWES";
    f.arrival_port = "Port de l'Est";
    f.arrival_code = "FREST";
    f.departure_at = "2026-05-01T06:00:00.000Z";
    // Length, beam and draught are in metres but the height above keel is in centimetres: 650 cm
    // less 2.5 m leaves an air draught of 4.0 m.
    f.boat = PlanBoat{80, 5.0, 2.5, 650};
    return f;
  }

  // Dereferences without a check, so it must be called with a code from the dataset above.
  const reference::Lock& LockNamed(const std::string& isrs) const { return *net_->FindLock(isrs); }

  std::shared_ptr<const reference::Network> net_;
  std::unique_ptr<reference::RoutePlanner> planner_;
};

TEST_F(SmallNetwork, TheRequestTakesCodesBeforeNamesAndTheEffectiveDraughts) {
  struct Case {
    std::string label;
    PlanFacts facts;
    std::optional<double> draught, air_draught;
  };
  auto with = [](auto change) {
    PlanFacts f = Facts();
    change(f);
    return f;
  };
  // An air draught stated on the voyage, 420 cm, wins over the derived one. Otherwise it is height
  // less draught: 6.5 - 1.8 = 4.7, and 6.5 - 7.0 = -0.5 is raised to 0. If either figure is
  // missing it stays empty, so no limit is invented.
  const std::vector<Case> cases = {
      {"the boat's maximum draught, the height above keel less it", Facts(), 2.5, 4.0},
      {"the voyage's draught", with([](PlanFacts& f) { f.draught_actual_m = 1.8; }), 1.8, 4.7},
      {"the voyage's air draught", with([](PlanFacts& f) { f.air_draught_cm = 420; }), 2.5, 4.2},
      {"never below the water", with([](PlanFacts& f) { f.draught_actual_m = 7.0; }), 7.0, 0.0},
      {"no draught, no air draught", with([](PlanFacts& f) { f.boat->draft_max_m.reset(); }), std::nullopt, std::nullopt},
      {"no height above keel", with([](PlanFacts& f) { f.boat->height_above_keel_cm.reset(); }), 2.5, std::nullopt},
  };
  for (const auto& k : cases) {
    auto in = BuildPlanInput(k.facts);
    ASSERT_TRUE(in.plannable) << k.label;
    EXPECT_EQ(in.request.boat.draught_m, k.draught) << k.label;
    // Presence is compared first, because an unknown air draught is not the same as one of 0.
    ASSERT_EQ(in.request.boat.air_draught_m.has_value(), k.air_draught.has_value()) << k.label;
    if (k.air_draught) {
      EXPECT_NEAR(*in.request.boat.air_draught_m, *k.air_draught, 1e-9) << k.label;
    }
    EXPECT_EQ(in.request.boat.beam_m, 5.0) << k.label;
  }

  // Mixes the ways of naming a place: a departure without code falls back to its name, an arrival
  // without name uses its code as label too, and a stop with a code keeps its name as label only.
  // Stops go between the two ends, in order.
  PlanFacts f = Facts();
  f.departure_code.clear();
  f.arrival_port.clear();
  f.stops = {{"Quai du milieu", ""}, {"Écluse", "FRWID"}};
  auto in = BuildPlanInput(f);
  ASSERT_EQ(in.request.waypoints.size(), 4u);
  std::vector<std::pair<std::string, std::string>> places;
  for (const auto& w : in.request.waypoints) places.emplace_back(w.place, w.label);
  EXPECT_EQ(places, (std::vector<std::pair<std::string, std::string>>{{"Port de l'Ouest", "Port de l'Ouest"},
                                                                      {"Quai du milieu", "Quai du milieu"},
                                                                      {"FRWID", "Écluse"},
                                                                      {"FREST", "FREST"}}));
  EXPECT_EQ(in.departure, ParseIso("2026-05-01T06:00:00.000Z"));
  EXPECT_EQ(in.version, 3);
}

TEST_F(SmallNetwork, WhatCannotBePlannedSaysWhyAndStoresNoRoute) {
  struct Case {
    std::string label;
    PlanFacts facts;
    std::string status, message;
  };
  auto with = [](auto change) {
    PlanFacts f = Facts();
    change(f);
    return f;
  };
  const std::string ports = "Itinéraire non calculé : les ports de départ et d'arrivée sont nécessaires.";
  // A day has no route to plan, so it ends as "none" without an error, while a voyage lacking a
  // port or boat ends as "failed" with a message for the user.
  const std::vector<Case> cases = {
      {"a pusher's day", with([](PlanFacts& f) { f.kind = "day"; }), "none", ""},
      {"no departure", with([](PlanFacts& f) { f.departure_port = f.departure_code = ""; }), "failed", ports},
      {"no arrival", with([](PlanFacts& f) { f.arrival_port = f.arrival_code = ""; }), "failed", ports},
      {"no boat", with([](PlanFacts& f) { f.boat.reset(); }), "failed",
       "Itinéraire non calculé : le bateau du voyage est introuvable."},
  };
  for (const auto& k : cases) {
    auto stored = ItineraryToStore(MakePlan(k.facts, *planner_));
    EXPECT_EQ(stored.status, k.status) << k.label;
    EXPECT_EQ(stored.error_message, k.message) << k.label;
    EXPECT_EQ(stored.ok, k.message.empty()) << k.label;
    // The planner was never asked, so there is no route to store; a route that the planner refuses
    // is stored, as the next test shows.
    EXPECT_FALSE(stored.route) << k.label;
    EXPECT_TRUE(stored.locks.empty()) << k.label;
    // The version of the facts comes back with failures too, so a result can be matched to the
    // state it was planned from.
    EXPECT_EQ(stored.version, 3) << k.label;
  }
}

TEST_F(SmallNetwork, APlanStoresItsLocksWithEtasFromTheDepartureAndItsRoute) {
  auto stored = ItineraryToStore(MakePlan(Facts(), *planner_));
  EXPECT_EQ(stored.status, "ready");
  ASSERT_EQ(stored.locks.size(), 1u);
  const auto& lock = stored.locks[0];
  EXPECT_EQ(lock.name, "Écluse étroite");
  EXPECT_EQ(lock.isrs, "FRNAR");
  EXPECT_EQ(lock.lock_id, "id-FRNAR");
  EXPECT_EQ(lock.waterway, "Canal court");
  EXPECT_EQ(lock.sequence, 1);
  EXPECT_EQ(lock.segment_index, 0);
  ASSERT_TRUE(lock.eta);
  EXPECT_GT(*ParseIso(*lock.eta), *ParseIso("2026-05-01T06:00:00.000Z"));
  ASSERT_TRUE(stored.route);
  EXPECT_TRUE(stored.route->ok);
  EXPECT_EQ(stored.route->locks_count, 1);
  // The ports are half a degree of longitude apart, about 37 km at this latitude, so 30 is a loose
  // lower bound.
  EXPECT_GT(stored.route->distance_km, 30);
  // Compared as parsed JSON, so key order and spacing do not matter.
  EXPECT_EQ(json::parse(stored.route->boat_dimensions),
            json::parse(R"({"length_m":80.0,"beam_m":5.0,"draught_m":2.5,"air_draught_m":4.0})"));

  // No departure: no ETA. Too wide for the canal: the river. Too wide and too deep: refused.
  PlanFacts f = Facts();
  f.departure_at.reset();
  // 6.0 m is over the canal's 5.2 but under the river lock's 12, so only the long way is left.
  f.boat->beam_m = 6.0;
  stored = ItineraryToStore(MakePlan(f, *planner_));
  ASSERT_EQ(stored.locks.size(), 1u);
  EXPECT_EQ(stored.locks[0].name, "Grande écluse");
  EXPECT_FALSE(stored.locks[0].eta);
  // 13 m is wider than both locks, which leaves no way at all.
  f.boat->beam_m = 13.0;
  stored = ItineraryToStore(MakePlan(f, *planner_));
  EXPECT_EQ(stored.status, "failed");
  EXPECT_FALSE(stored.error_message.empty());
  // Unlike a voyage that could not be asked about, a refused one keeps its route record, with the
  // same message as the itinerary.
  ASSERT_TRUE(stored.route);
  EXPECT_FALSE(stored.route->ok);
  EXPECT_EQ(stored.route->error_message, stored.error_message);
}

TEST_F(SmallNetwork, AViaPointGoesOnItsLegBetweenTheEnds) {
  struct Case {
    int leg;
    std::size_t at;
  };
  // The via point goes in at leg + 1, held between 1 and 3 so that A stays first and D last. Leg 1
  // gives A, B, V, C, D; -1 is raised to position 1 and 9 lowered to 3.
  for (const auto& k : std::vector<Case>{{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {9, 3}}) {
    reference::RouteRequest r;
    for (const char* p : {"A", "B", "C", "D"}) r.waypoints.push_back({std::nullopt, p, p});
    AddVia(r, "V", k.leg);
    ASSERT_EQ(r.waypoints.size(), 5u);
    EXPECT_EQ(r.waypoints[k.at].place, "V") << "leg " << k.leg;
  }
  // Through the wide lock: the narrow boat takes the river both ways round the via point.
  auto plan = MakePlan(Facts(), *planner_, "FRWID", 0);
  ASSERT_TRUE(plan.route.ok);
  // The via point is the lock itself, so it ends one leg and begins the next, yet the lock must be
  // listed once.
  ASSERT_EQ(plan.route.locks.size(), 1u);
  EXPECT_EQ(plan.route.locks[0].isrs, "FRWID");
}

TEST_F(SmallNetwork, AReplanKeepsTheNewRouteOnlyWhenItPassesTheNewLockAndAvoidsTheOldOne) {
  const auto& narrow = LockNamed("FRNAR");
  const auto& wide = LockNamed("FRWID");
  const auto& far = LockNamed("FRFAR");
  // Only the lock ids are filled in, as the choice rests on them and on ok.
  auto route = [](bool ok, std::vector<std::string> lock_ids) {
    reference::RouteResult r;
    r.ok = ok;
    for (auto& id : lock_ids) r.locks.push_back({.lock_id = id});
    return r;
  };
  struct Case {
    std::string label;
    reference::RouteResult route;
    const reference::Lock* replaced;
    ReplanChoice choice;
  };
  // A new route is kept only if it succeeded, passes the new lock and avoids the old one. The null
  // stands for a lock the reference does not know, which leaves nothing to avoid. In the last case
  // the right lock is listed, but the failed route still means a swap.
  const std::vector<Case> cases = {
      {"through the new lock only", route(true, {wide.id}), &narrow, ReplanChoice::kNewRoute},
      {"a hand-typed lock replaced", route(true, {wide.id}), nullptr, ReplanChoice::kNewRoute},
      {"still through the replaced lock", route(true, {narrow.id, wide.id}), &narrow, ReplanChoice::kSwap},
      {"not through the new lock", route(true, {narrow.id}), &far, ReplanChoice::kSwap},
      {"no route", route(false, {}), &narrow, ReplanChoice::kSwap},
      {"no route, locks listed", route(false, {wide.id}), &narrow, ReplanChoice::kSwap},
  };
  for (const auto& k : cases) EXPECT_EQ(ChooseReplan(k.route, wide, k.replaced), k.choice) << k.label;

  // On the network: a narrow boat can go round by the wide lock; a wide one cannot take the narrow.
  auto plan = MakePlan(Facts(), *planner_, ViaPlace(wide), 0);
  EXPECT_EQ(ChooseReplan(plan.route, wide, &narrow), ReplanChoice::kNewRoute);
  PlanFacts wide_boat = Facts();
  wide_boat.boat->beam_m = 6.0;
  plan = MakePlan(wide_boat, *planner_, ViaPlace(narrow), 0);
  // A 6 m boat cannot enter the 5.2 m lock, so there is no route through it and the swap is the
  // fallback.
  EXPECT_EQ(ChooseReplan(plan.route, narrow, &wide), ReplanChoice::kSwap);
}

TEST_F(SmallNetwork, TheViaLegIsMergedBackIntoTheVoyagesOwnLeg) {
  reference::RouteResult r;
  for (int leg : {0, 1, 1, 2, 3}) r.locks.push_back({.segment_index = leg});
  // Planned with a via point between B and C, so the voyage's leg 1 has become legs 1 and 2.
  r.legs = {{"A", "B", 10, 60, 1}, {"B", "via", 5, 30, 2}, {"via", "C", 7, 40, 1}, {"C", "D", 3, 20, 1}};
  r.paths = {{{1, 1}}, {{2, 2}}, {{3, 3}}, {{4, 4}}};
  MergeViaLeg(r, 1);
  std::vector<int> legs;
  for (const auto& l : r.locks) legs.push_back(l.segment_index);
  // The locks of both halves now count as leg 1, and those further on move down by one: 2 becomes
  // 1 and 3 becomes 2.
  EXPECT_EQ(legs, (std::vector<int>{0, 1, 1, 1, 2}));
  ASSERT_EQ(r.legs.size(), 3u);  // the voyage's own legs, so its stops still end them
  EXPECT_EQ(r.legs[1].to, "C");
  EXPECT_DOUBLE_EQ(r.legs[1].distance_km, 12);
  EXPECT_DOUBLE_EQ(r.legs[1].duration_minutes, 70);
  // The halves are summed, 5 + 7 km, 30 + 40 minutes and 2 + 1 locks, and their paths are joined
  // into one.
  EXPECT_EQ(r.legs[1].lock_count, 3);
  ASSERT_EQ(r.paths.size(), 3u);
  EXPECT_EQ(r.paths[1].size(), 2u);
}

TEST_F(SmallNetwork, PlannedLocksAreKnownByIdOrCodeAndNeverOfferedOrSwappedInTwice) {
  EXPECT_EQ(ReferenceLockOf(*net_, {"id-FRWID", "FRNAR"}), net_->FindLock("FRWID"));  // the id wins
  EXPECT_EQ(ReferenceLockOf(*net_, {"", "FRNAR"}), net_->FindLock("FRNAR"));
  EXPECT_EQ(ReferenceLockOf(*net_, {"", ""}), nullptr);  // typed by hand
  EXPECT_EQ(net_->WaterwayName("river"), "Rivière longue");
  EXPECT_EQ(net_->WaterwayName("unknown"), "unknown");

  // The second entry is a lock typed by hand, with neither id nor code. Its empty keys must not
  // match other locks.
  PlannedLockSet by_id(std::vector<PlannedLockKeys>{{"id-FRNAR", ""}, {"", ""}});
  PlannedLockSet by_code(std::vector<PlannedLockKeys>{{"", "FRNAR"}});
  for (const auto* set : {&by_id, &by_code}) {
    EXPECT_TRUE(set->Passes(LockNamed("FRNAR")));
    EXPECT_FALSE(set->Passes(LockNamed("FRWID")));
    EXPECT_EQ(SwapRefusal(*set, LockNamed("FRNAR")), "Cette écluse figure déjà dans l'itinéraire du voyage.");
    EXPECT_FALSE(SwapRefusal(*set, LockNamed("FRWID")));
  }

  // Joins the lock's name to its waterway's, which also shows that the waterway is given by name
  // and not by id.
  auto names = [&](const std::string& isrs, const std::string& q, const PlannedLockSet& planned) {
    std::vector<std::string> out;
    for (const auto& a : Alternatives(*net_, isrs, q, planned)) out.push_back(a.name + " " + a.waterway);
    return out;
  };
  PlannedLockSet none(std::vector<PlannedLockKeys>{});
  EXPECT_EQ(names("FRNAR", "", none), (std::vector<std::string>{"Grande écluse Rivière longue"}));  // the far one is out of reach
  // The search ignores case: "grande" finds "Grande écluse".
  EXPECT_EQ(names("FRNAR", "grande", none), (std::vector<std::string>{"Grande écluse Rivière longue"}));
  // The text matches the far lock, but a search does not widen the reach.
  EXPECT_TRUE(names("FRNAR", "lointaine", none).empty());
  EXPECT_TRUE(names("FRNAR", "", PlannedLockSet(std::vector<PlannedLockKeys>{{"", "FRWID"}})).empty());  // already on the way
  EXPECT_TRUE(names("", "", none).empty());
  // An unknown code gives an empty list, just as an empty one does.
  EXPECT_TRUE(names("NOPE", "", none).empty());
  auto alternatives = Alternatives(*net_, "FRNAR", "", none);
  ASSERT_EQ(alternatives.size(), 1u);
  EXPECT_EQ(alternatives[0].isrs, "FRWID");
  // Equal to its own rounding, so the distance is given in whole metres.
  EXPECT_EQ(alternatives[0].distance_m, std::round(alternatives[0].distance_m));
  // The locks are 0.18 degrees of latitude apart, about 20 km; the 1 km margin leaves room for
  // another way of measuring.
  EXPECT_NEAR(alternatives[0].distance_m, reference::HaversineM({2.25, 48.02}, {2.25, 48.20}), 1000);
}

}  // namespace
}  // namespace halovarde::voyages
