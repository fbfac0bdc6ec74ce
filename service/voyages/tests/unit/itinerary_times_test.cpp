// The timing of a planned route (calls, laytimes, closed locks) and the opening of a lock, without
// storage: what the itinerary's ETAs are made of.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "voyages/itinerary_times.h"
#include "voyages/lock_hours.h"

namespace halovarde::voyages {
namespace {

SystemTime At(const char* iso) { return *ParseIso(iso); }

TEST(LockOpening, APassageBeginsOnArrivalWhileOpenElseAtTheNextOpeningInLocalTime) {
  struct Case {
    std::string pattern;
    const char* arrival;
    const char* passage;
  };
  // In May the locks' clocks read UTC + 2 h, in January UTC + 1 h.
  const char* monday_noon = "2026-05-04T10:00:00.000Z";
  const std::vector<Case> cases = {
      {"24/7", monday_noon, monday_noon},
      {"", monday_noon, monday_noon},
      {"sur demande", monday_noon, monday_noon},  // unreadable: no wait is invented
      {"Mo-Sa 07:00-19:00", monday_noon, monday_noon},
      {"Mo-Sa 07:00-19:00", "2026-05-04T03:30:00.000Z", "2026-05-04T05:00:00.000Z"},
      {"Mo-Sa 07:00-19:00", "2026-05-04T17:00:00.000Z", "2026-05-05T05:00:00.000Z"},  // 19:00: the window has ended
      {"Mo-Sa 07:00-19:00", "2026-05-09T18:00:00.000Z", "2026-05-11T05:00:00.000Z"},  // Saturday night: Monday
      {"Mo-Sa 07:00-19:00", "2026-01-05T05:30:00.000Z", "2026-01-05T06:00:00.000Z"},  // winter time
      {"Mo-Sa 07:00-19:00", "2026-03-28T20:00:00.000Z", "2026-03-30T05:00:00.000Z"},  // across the change to summer time
      {"Mo-Fr 06:00-12:00; Mo-Fr 13:00-20:00", "2026-05-04T10:30:00.000Z", "2026-05-04T11:00:00.000Z"},
      {"Sa,Su 09:00-17:00", monday_noon, "2026-05-09T07:00:00.000Z"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(FormatIso(EarliestPassage(k.pattern, At(k.arrival))), k.passage) << k.pattern << " at " << k.arrival;
  // The day of the opening hours is the local one: 23:30 UTC on Sunday is already Monday there.
  auto hours = LockHoursOnDay("Mo-Sa 07:00-19:00", At("2026-05-10T23:30:00.000Z"));
  ASSERT_TRUE(hours);
  EXPECT_FALSE(hours->at("closed").as_bool());
}

// Two legs: lock A an hour out (30 min), the stop at 2 h, lock B 40 min after the stop (20 min,
// open 07:00-19:00 local time, 05:00-17:00 UTC in May), the arrival 30 min after B.
reference::RouteResult TwoLegs() {
  reference::RouteResult r;
  r.ok = true;
  r.legs = {{"Départ", "Escale", 0, 120, 1}, {"Escale", "Arrivée", 0, 90, 1}};
  reference::RouteLock a, b;
  a.name = "A", a.segment_index = 0, a.eta_minutes = 60, a.passage_minutes = 30, a.hours_pattern = "24/7";
  b.name = "B", b.segment_index = 1, b.eta_minutes = 160, b.passage_minutes = 20, b.hours_pattern = "Mo-Su 07:00-19:00";
  r.locks = {a, b};
  return r;
}

TEST(RouteTiming, CallsAndClosedLocksMoveWhatFollows) {
  struct Case {
    std::string label;
    const char* departure;
    StopTiming stop;
    const char *lock_a, *stop_eta, *lock_b, *arrival;
  };
  const std::vector<Case> cases = {
      {"sailing only", "2026-05-04T06:00:00.000Z", {}, "2026-05-04T07:00:00.000Z", "2026-05-04T08:00:00.000Z",
       "2026-05-04T08:40:00.000Z", "2026-05-04T09:30:00.000Z"},
      {"a 3-hour laytime", "2026-05-04T06:00:00.000Z", {.laytime_hours = 3}, "2026-05-04T07:00:00.000Z",
       "2026-05-04T08:00:00.000Z", "2026-05-04T11:40:00.000Z", "2026-05-04T12:30:00.000Z"},
      {"early at a call booked for 10:00", "2026-05-04T06:00:00.000Z",
       {.planned_at = At("2026-05-04T10:00:00.000Z"), .laytime_hours = 1}, "2026-05-04T07:00:00.000Z",
       "2026-05-04T08:00:00.000Z", "2026-05-04T11:40:00.000Z", "2026-05-04T12:30:00.000Z"},
      {"late for a call booked for 07:00", "2026-05-04T06:00:00.000Z",
       {.planned_at = At("2026-05-04T07:00:00.000Z"), .laytime_hours = 1}, "2026-05-04T07:00:00.000Z",
       "2026-05-04T08:00:00.000Z", "2026-05-04T09:40:00.000Z", "2026-05-04T10:30:00.000Z"},
      {"the call recorded at 09:00", "2026-05-04T06:00:00.000Z",
       {.planned_at = At("2026-05-04T08:00:00.000Z"), .actual_at = At("2026-05-04T09:00:00.000Z"), .laytime_hours = 1},
       "2026-05-04T07:00:00.000Z", "2026-05-04T09:00:00.000Z", "2026-05-04T10:40:00.000Z", "2026-05-04T11:30:00.000Z"},
      {"B closed at night (23:40 there)", "2026-05-04T16:00:00.000Z", {.laytime_hours = 3}, "2026-05-04T17:00:00.000Z",
       "2026-05-04T18:00:00.000Z", "2026-05-05T05:00:00.000Z", "2026-05-05T05:50:00.000Z"},
  };
  for (const auto& k : cases) {
    auto times = TimeRoute(TwoLegs(), At(k.departure), {k.stop});
    ASSERT_EQ(times.locks.size(), 2u) << k.label;
    ASSERT_EQ(times.stops.size(), 1u) << k.label;
    EXPECT_EQ(FormatIso(times.locks[0]), k.lock_a) << k.label;
    EXPECT_EQ(FormatIso(times.stops[0]), k.stop_eta) << k.label;
    EXPECT_EQ(FormatIso(times.locks[1]), k.lock_b) << k.label;
    EXPECT_EQ(FormatIso(times.arrival), k.arrival) << k.label;
  }
}

TEST(RouteTiming, ALegEndWithoutAStopMakesNoCall) {
  auto times = TimeRoute(TwoLegs(), At("2026-05-04T06:00:00.000Z"), {});
  EXPECT_TRUE(times.stops.empty());
  EXPECT_EQ(FormatIso(times.arrival), "2026-05-04T09:30:00.000Z");
}

TEST(RouteTiming, TheKeptTimingTimesTheRouteAsThePlanDid) {
  auto kept = RouteTimingFromJson(RouteTimingJson(TwoLegs()));
  ASSERT_TRUE(kept);
  const StopTiming stop{.laytime_hours = 3};
  for (const char* departure : {"2026-05-04T06:00:00.000Z", "2026-05-04T16:00:00.000Z"}) {
    auto planned = TimeRoute(TwoLegs(), At(departure), {stop}), again = TimeRoute(*kept, At(departure), {stop});
    EXPECT_EQ(again.locks, planned.locks) << departure;
    EXPECT_EQ(again.stops, planned.stops) << departure;
    EXPECT_EQ(again.arrival, planned.arrival) << departure;
    EXPECT_EQ(StopEtasJson(again, {"s1"}), R"([{"stop_id":"s1","eta":")" + FormatIso(planned.stops[0]) + R"("}])");
  }
  for (const char* unreadable : {"", "[]", R"({"legs":[60]})", R"({"legs":[60],"locks":[{"lock_id":1}]})"})
    EXPECT_FALSE(RouteTimingFromJson(unreadable)) << unreadable;
}

}  // namespace
}  // namespace halovarde::voyages
