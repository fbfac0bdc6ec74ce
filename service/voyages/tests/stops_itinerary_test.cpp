// Stops and the planned itinerary over HTTP: client-chosen stop ids and replays, reordering
// against the voyage's exact set, the background recompute through the route planner, and the
// hand corrections of the itinerary.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/clock.h"
#include "reference/reference_service.h"
#include "voyages/providers.h"
#include "voyage_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

using Stops = VoyageTest;
using Itinerary = VoyageTest;

// The client chooses the id, so posting an equal body twice names the same stop, which is what the
// replay checks rely on.
json::object StopBody(const std::string& id, const std::string& port, const std::string& type = "loading") {
  return {{"id", id}, {"stopType", type}, {"port", port}};
}

// Two kinds of replay are told apart here. Without a key, the known stop id makes the second post
// a no-op answered 200. With an Idempotency-Key, the first answer comes back as it was, 201
// included.
TEST_F(Stops, AReplayWithTheSameIdOrKeyIsANoOpAndAnIdUsedElsewhereIsRefused) {
  std::string id = NewVoyage();
  std::string other = NewVoyage();
  auto first = c.PostJson("/api/voyages/" + id + "/stops", StopBody("stop-1", "Vernon"), A());
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(Num(first.Json().at("sequence")), 1);
  // The same stop again (the offline queue replaying): the stop is there once.
  auto replay = c.PostJson("/api/voyages/" + id + "/stops", StopBody("stop-1", "Vernon"), A());
  EXPECT_EQ(replay.status, 200) << replay.body;
  // The key goes into a copy of the usual headers, so that the posts made with A() elsewhere in
  // the test stay without one.
  Headers keyed = A();
  keyed.emplace_back("Idempotency-Key", "0b7c0e8e-1111-4000-8000-000000000002");
  auto with_key = c.PostJson("/api/voyages/" + id + "/stops", StopBody("stop-2", "Rouen", "unloading"), keyed);
  auto with_key_again = c.PostJson("/api/voyages/" + id + "/stops", StopBody("stop-2", "Rouen", "unloading"), keyed);
  EXPECT_EQ(with_key.status, 201);
  EXPECT_EQ(with_key_again.status, 201);
  // Both keyed answers are 201, so this header is the one sign that the second post created
  // nothing.
  EXPECT_EQ(with_key_again.Header("idempotent-replayed"), "true");
  auto stops = c.Get("/api/voyages/" + id + "/stops", A()).Json().at("data").as_array();
  // Four accepted posts leave two stops, since each pair shares one id.
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(Str(stops[1].at("id")), "stop-2");

  // A stop id is unique across voyages, not within one. The body equals the first post's, and only
  // the voyage in the path makes it a conflict rather than a replay.
  auto taken = c.PostJson("/api/voyages/" + other + "/stops", StopBody("stop-1", "Vernon"), A());
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(ErrorCode(taken), "STOP_ID_TAKEN");
  // The id is refused in the same way on a voyage created with the other account's headers, so
  // uniqueness does not stop at one account's voyages.
  std::string b_voyage = Str(Created(c.PostJson("/api/voyages", {{"boatId", CreateBoat(b, "B")}, {"reference", "B-1"}}, B()))["id"]);
  EXPECT_EQ(c.PostJson("/api/voyages/" + b_voyage + "/stops", StopBody("stop-1", "Vernon"), B()).status, 409);
}

TEST_F(Stops, DemurrageAcceptsADecimalCommaAndTransitHasNone) {
  std::string id = NewVoyage();
  auto body = StopBody("s-1", "Rouen", "unloading");
  // Hours may arrive as text with a decimal comma, or as a plain number as on the next line; "2,5"
  // has to be stored as 2.5, not cut to 2.
  body["surestariesHours"] = "2,5";
  body["loiPlancheHours"] = 12;
  auto res = c.PostJson("/api/voyages/" + id + "/stops", body, A());
  ASSERT_EQ(res.status, 201) << res.body;
  EXPECT_EQ(Num(res.Json().at("surestaries_hours")), 2.5);
  body = StopBody("s-2", "Rouen", "unloading");
  // A negative duration is refused outright and not clamped to zero.
  body["surestariesHours"] = "-1";
  EXPECT_EQ(c.PostJson("/api/voyages/" + id + "/stops", body, A()).status, 422);
  body = StopBody("s-3", "Conflans-Sainte-Honorine", "transit");
  // The value is valid in itself, but a transit stop has no demurrage: the post goes through and
  // the field is answered as null instead of 3.
  body["surestariesHours"] = 3;
  EXPECT_TRUE(c.PostJson("/api/voyages/" + id + "/stops", body, A()).Json().at("surestaries_hours").is_null());
  // This body has an id and a type but no port, which is enough for a refusal.
  EXPECT_EQ(c.PostJson("/api/voyages/" + id + "/stops", {{"id", "s-4"}, {"stopType", "loading"}}, A()).status, 422);

  // In a PATCH, an explicit null clears the field while an absent key leaves it alone: the hours
  // go from 2.5 to null and the port, not sent, stays Rouen.
  auto patched = c.PatchJson("/api/voyages/" + id + "/stops/s-1", {{"notes", "Quai Rollet"}, {"surestariesHours", nullptr}}, A());
  ASSERT_EQ(patched.status, 200) << patched.body;
  EXPECT_TRUE(patched.Json().at("surestaries_hours").is_null());
  EXPECT_EQ(Str(patched.Json().at("port")), "Rouen");
  EXPECT_EQ(c.Send("DELETE", "/api/voyages/" + id + "/stops/s-3", "", A()).status, 204);
  // Deleting again answers 404, so a client that repeats a delete must read that status as already
  // done.
  EXPECT_EQ(c.Send("DELETE", "/api/voyages/" + id + "/stops/s-3", "", A()).status, 404);
}

TEST_F(Stops, ReorderTakesExactlyTheVoyagesOwnStops) {
  std::string id = NewVoyage();
  std::string other = NewVoyage();
  // Stops take their sequence in the order of posting, so the voyage starts as a1, b2, c3. Stop x
  // belongs to the other voyage and plays the foreign id below.
  for (const char* s : {"a", "b", "c"})
    ASSERT_EQ(c.PostJson("/api/voyages/" + id + "/stops", StopBody(s, "Vernon"), A()).status, 201);
  ASSERT_EQ(c.PostJson("/api/voyages/" + other + "/stops", StopBody("x", "Vernon"), A()).status, 201);
  auto reorder = [&](json::array ids) {
    return c.Send("PUT", "/api/voyages/" + id + "/stops/reorder", json::serialize(json::object{{"stopIds", ids}}), A());
  };
  // In turn: a foreign id in place of a, a missing stop, a foreign id on top of the full set, a
  // duplicate, and an empty list. {"a", "a", "b"} has the right count of three and only ids of
  // this voyage, so comparing sizes or checking membership alone would let it through.
  for (const auto& ids : std::vector<json::array>{{"c", "b", "x"}, {"c", "b"}, {"c", "b", "a", "x"}, {"a", "a", "b"}, {}}) {
    auto res = reorder(ids);
    EXPECT_EQ(res.status, 422) << json::serialize(ids) << " " << res.body;
    // The error details are keyed by the request's field name, so the client can tie the refusal
    // to stopIds.
    EXPECT_TRUE(res.Json().at("error").at("details").as_object().contains("stopIds"));
  }
  ASSERT_EQ(reorder({"c", "a", "b"}).status, 204);
  auto stops = c.Get("/api/voyages/" + id + "/stops", A()).Json().at("data").as_array();
  std::string order;
  // Each id is joined to its sequence, so one string checks both the order of the answer and the
  // renumbering from 1: c, a, b must read c1a2b3.
  for (const auto& s : stops) order += Str(s.at("id")) + std::to_string(static_cast<int>(Num(s.at("sequence"))));
  EXPECT_EQ(order, "c1a2b3");
  // Sequences are counted per voyage, and the refused lists that named x must not have moved it.
  EXPECT_EQ(Num(c.Get("/api/voyages/" + other + "/stops", A()).Json().at("data").at(0).at("sequence")), 1);
}

TEST_F(Itinerary, BackgroundRecomputeGivesThePlannersLocksForParisToRouen) {
  // The socket is opened before the voyage exists; otherwise the message about its itinerary could
  // go out with nobody listening.
  WsClient ws(svc.port(), "/ws/messaging?token=" + a);
  ASSERT_TRUE(ws.Read(3000ms));  // ready
  auto v = CreateVoyage({{"departurePort", "Paris"}, {"departurePlaceCode", "FRPAR"}, {"arrivalPort", "Rouen"},
                         {"arrivalPlaceCode", "FRURO"}, {"draughtActualM", 2.2},
                         {"departurePlannedAt", "2026-05-04T06:00:00Z"}});
  std::string id = Str(v["id"]);
  EXPECT_EQ(Str(v.at("itinerary_status")), "pending");  // the write answered before the route
  auto planned = WaitItinerary(id);
  ASSERT_EQ(Str(planned.at("itinerary").at("status")), "ready") << json::serialize(planned);

  // The expected route is asked of the planner directly, with the values the service should
  // derive: the draught stated on the voyage, 2.2 m, and an air draught of 6.5 - 2.2 = 4.3 m.
  // Changing the fixture's boat means changing these figures too.
  reference::RouteRequest request;
  request.waypoints = {{std::nullopt, "FRPAR", "Paris"}, {std::nullopt, "FRURO", "Rouen"}};
  request.boat = {85.0, 9.5, 2.2, 6.5 - 2.2};
  auto expected = svc.app().network().Planner()->Plan(request);
  ASSERT_TRUE(expected.ok) << expected.error_message;
  // Without this check, two empty lists would agree and the loop would compare nothing.
  ASSERT_FALSE(expected.locks.empty());
  auto locks = planned.at("data").as_array();
  ASSERT_EQ(locks.size(), expected.locks.size());
  for (std::size_t i = 0; i < locks.size(); ++i) {
    // The stored order counts from 1 while the planner's list is indexed from 0.
    EXPECT_EQ(Num(locks[i].at("sequence_order")), static_cast<double>(i + 1));
    EXPECT_EQ(Str(locks[i].at("lock_isrs")), expected.locks[i].isrs);
    EXPECT_EQ(Str(locks[i].at("lock_name")), expected.locks[i].name);
    EXPECT_EQ(Str(locks[i].at("source")), "computed");
    EXPECT_FALSE(locks[i].at("eta_planned").is_null());
  }
  // The live channel said so.
  bool told = false;
  // Other messages may come before the one looked for, so up to ten are read. A read that gives
  // nothing within two seconds ends the search, which keeps a missing message from blocking the
  // run.
  for (int i = 0; i < 10 && !told; ++i) {
    auto m = ws.Read(2000ms);
    if (!m) break;
    auto e = json::parse(*m);
    // The presence of "change" is tested before it is read, because at() throws on a missing key
    // and other messages need not carry it.
    told = Str(e.at("type")) == "voyage_changed" && Str(e.at("voyage_id")) == id &&
           e.as_object().contains("change") && Str(e.at("change")) == "itinerary";
  }
  EXPECT_TRUE(told);

  // A boat too deep for the way: the recompute says why, with no locks.
  ASSERT_EQ(c.PatchJson("/api/voyages/" + id, {{"draughtActualM", 9.5}}, A()).status, 200);
  // The new draught alone sets off another plan; no recalculation is asked for.
  auto deep = WaitItinerary(id);
  EXPECT_EQ(Str(deep.at("itinerary").at("status")), "failed");
  EXPECT_FALSE(Str(deep.at("itinerary").at("error_message")).empty());
  // The locks of the earlier, successful plan must be gone as well: a failed itinerary does not
  // keep showing the old ones.
  EXPECT_TRUE(deep.at("data").as_array().empty());
}

// The planner's own answer for the fixture's boat through these places (codes or port names).
reference::RouteResult PlannerRoute(TestService& svc, const std::vector<std::string>& places) {
  reference::RouteRequest request;
  // Each place serves both as the text to resolve and as its label, which is why codes and port
  // names can be mixed in the list.
  for (const auto& p : places) request.waypoints.push_back({std::nullopt, p, p});
  // The voyages compared with this route state no draught, so the boat's own 2.6 m applies, and
  // 6.5 - 2.6 = 3.9 m stays above the water.
  request.boat = {85.0, 9.5, 2.6, 6.5 - 2.6};
  return svc.app().network().Planner()->Plan(request);
}

SystemTime Plus(SystemTime t, double minutes) {
  // The planner's minutes have fractions, so they are rounded to whole milliseconds: 0.5 minute
  // gives 30000 ms. Casting to whole minutes would lose up to a minute per call.
  return t + std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(minutes * 60000)));
}

// An answered time within a second of the expected one (the planner's minutes are rounded to
// the millisecond step by step).
void ExpectAbout(const json::value& answered, SystemTime expected, const std::string& what) {
  // A null or other non-string time becomes an empty optional, so the check below fails with the
  // answered JSON in its message instead of throwing.
  auto at = answered.is_string() ? ParseIso(answered.as_string()) : std::nullopt;
  ASSERT_TRUE(at) << what << ": " << json::serialize(answered);
  EXPECT_LE(std::chrono::abs(*at - expected), 1s) << what << ": " << FormatIso(*at) << " instead of " << FormatIso(expected);
}

// One voyage goes through three states, each checked against the same planner route: planned
// departure, actual departure, then a recorded time at the stop. Each state builds on the one
// before, so the blocks cannot be reordered.
TEST_F(Itinerary, EtasStartFromTheActualDepartureAndAddEachStopsLaytime) {
  // Gennevilliers → Rouen with a 3-hour loading at Conflans; the Seine's locks there never close.
  const std::string conflans = "Conflans-Sainte-Honorine";
  auto route = PlannerRoute(svc, {"FRGNV", conflans, "FRURO"});
  ASSERT_TRUE(route.ok) << route.error_message;
  ASSERT_EQ(route.legs.size(), 2u);
  // At least one lock must lie after Conflans, or nothing would show that the laytime is added to
  // it.
  ASSERT_TRUE(std::any_of(route.locks.begin(), route.locks.end(), [](auto& l) { return l.segment_index == 1; }));
  // With locks that never close, no waiting time enters the sums, so expected times are plain
  // additions. It also lets the later part start from the current clock at whatever hour the test
  // runs.
  for (const auto& l : route.locks) ASSERT_EQ(l.hours_pattern, "24/7") << l.name;

  const auto planned = *ParseIso("2026-05-04T08:00:00.000Z");
  auto v = CreateVoyage({{"departurePort", "Port de Paris – Gennevilliers"}, {"departurePlaceCode", "FRGNV"},
                         {"arrivalPort", "Rouen"}, {"arrivalPlaceCode", "FRURO"},
                         {"departurePlannedAt", FormatIso(planned)}});
  std::string id = Str(v["id"]);
  auto stop = c.PostJson("/api/voyages/" + id + "/stops",
                         {{"id", "conflans-1"}, {"stopType", "loading"}, {"port", conflans}, {"loiPlancheHours", "3"}}, A());
  ASSERT_EQ(stop.status, 201) << stop.body;

  // The stop's "3" hours of laytime, in minutes like the planner's figures.
  const double laytime = 180;
  // Checks a whole answer against the route shifted to the given departure. Its ASSERTs leave the
  // lambda only, so the test goes on after a failure, and the label in each message tells which
  // state failed.
  auto expect_times = [&](const json::object& answer, SystemTime departure, const std::string& when) {
    const auto& itinerary = answer.at("itinerary").as_object();
    ASSERT_EQ(Str(itinerary.at("status")), "ready") << when;
    ExpectAbout(itinerary.at("departure_at"), departure, when + ", departure");
    json::array locks;
    // The lock added by hand later sits in the same list; leaving it in would shift the indices
    // against the planner's locks.
    for (const auto& l : answer.at("data").as_array())
      if (Str(l.at("source")) == "computed") locks.push_back(l);
    ASSERT_EQ(locks.size(), route.locks.size()) << when;
    for (std::size_t i = 0; i < locks.size(); ++i) {
      const auto& l = route.locks[i];
      // The laytime counts for locks beyond the stop only. With an eta_minutes of 400, a lock on
      // leg 0 is due 400 minutes after departure, and one on leg 1 after 400 + 180 = 580.
      ExpectAbout(locks[i].at("eta_planned"), Plus(departure, l.eta_minutes + (l.segment_index >= 1 ? laytime : 0)),
                  when + ", " + l.name);
    }
    auto stops = itinerary.at("stops").as_array();
    ASSERT_EQ(stops.size(), 1u) << when;
    EXPECT_EQ(Str(stops[0].at("id")), "conflans-1");
    // A stop carries the index of the leg that ends at it, so the first stop has 0.
    EXPECT_EQ(Num(stops[0].at("segment_index")), 0);
    // The stop's own ETA is the arrival there, before its laytime; the arrival at Rouen on the
    // next line includes it.
    ExpectAbout(stops[0].at("eta"), Plus(departure, route.legs[0].duration_minutes), when + ", Conflans");
    ExpectAbout(itinerary.at("arrival_eta"), Plus(departure, route.duration_minutes + laytime), when + ", arrival");
  };
  auto before = WaitItinerary(id);
  EXPECT_FALSE(before.at("itinerary").at("departure_is_actual").as_bool());
  expect_times(before, planned, "planned");

  // A lock added by hand with its own ETA.
  auto manual = c.PostJson("/api/voyages/" + id + "/planned-locks", {{"lock_isrs", ""}, {"lock_name", "Écluse du Moulin"}}, A());
  // An empty code is accepted for a lock typed by hand, which the reference need not know.
  ASSERT_EQ(manual.status, 201) << manual.body;
  std::string manual_id = Str(manual.Json().at("id"));
  ASSERT_EQ(c.PatchJson("/api/voyages/" + id + "/planned-locks/" + manual_id, {{"eta_planned", "2026-05-04T11:11:00.000Z"}}, A()).status, 200);

  // Started five hours ago, confirmed late: the ETAs start from when the boat left, and the hand
  // correction stays as it was.
  auto left = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - 5h);
  // The start is sent with a past time, and that time, not the moment of the request, must become
  // the departure.
  ASSERT_EQ(Action(id, "start", {{"actualAt", FormatIso(left)}}).status, 204);
  auto after = WaitItinerary(id);
  EXPECT_TRUE(after.at("itinerary").at("departure_is_actual").as_bool());
  expect_times(after, left, "under way");
  // Both iterators come from the array held inside the named answer; taking them from two separate
  // answers would make them incomparable.
  auto kept = std::find_if(after.at("data").as_array().begin(), after.at("data").as_array().end(),
                           [&](const json::value& l) { return Str(l.at("id")) == manual_id; });
  ASSERT_NE(kept, after.at("data").as_array().end());
  EXPECT_EQ(Str(kept->at("eta_planned")), "2026-05-04T11:11:00.000Z");

  // The call at Conflans began an hour late: what follows it moves, what came before does not.
  const auto called = Plus(left, route.legs[0].duration_minutes + 60);
  // The recorded time is 60 minutes after the arrival the route gives, so any lock still timed
  // from the departure would be off by an hour and fail the one-second tolerance.
  auto patched = c.PatchJson("/api/voyages/" + id + "/stops/conflans-1", {{"actualAt", FormatIso(called)}}, A());
  ASSERT_EQ(patched.status, 200) << patched.body;
  // Read straight after the PATCH without waiting for a plan: the status has to be ready already,
  // since recording a call must not send the itinerary back to pending.
  auto recorded = c.Get("/api/voyages/" + id + "/planned-locks", A()).Json().as_object();
  EXPECT_EQ(Str(recorded.at("itinerary").at("status")), "ready");  // timed again, not planned again
  ExpectAbout(recorded.at("itinerary").at("stops").at(0).at("eta"), called, "the call");
  // Counts planner locks only, so that it stays the right index into the route when the hand-added
  // lock is skipped.
  std::size_t computed = 0;
  for (const auto& l : recorded.at("data").as_array()) {
    if (Str(l.at("source")) != "computed") {
      EXPECT_EQ(Str(l.at("eta_planned")), "2026-05-04T11:11:00.000Z");
      continue;
    }
    const auto& planned_lock = route.locks[computed++];
    // Past the stop, time runs from the call: laytime first, then the sailing left after leg 0. If
    // leg 0 takes 200 minutes and the lock's eta_minutes is 260, it is due 180 + 60 = 240 minutes
    // after the call. Locks on leg 0 still count from the departure.
    auto expected = planned_lock.segment_index == 0
                        ? Plus(left, planned_lock.eta_minutes)
                        : Plus(called, laytime + planned_lock.eta_minutes - route.legs[0].duration_minutes);
    ExpectAbout(l.at("eta_planned"), expected, "after the call, " + planned_lock.name);
  }
  // Catches an answer with fewer computed locks than the route, which the loop alone would accept.
  EXPECT_EQ(computed, route.locks.size());
  ExpectAbout(recorded.at("itinerary").at("arrival_eta"), Plus(called, laytime + route.duration_minutes - route.legs[0].duration_minutes),
              "after the call, arrival");
}

// The planner's minutes hold no night closure here; the service has to add the wait when it turns
// them into times. The test puts the arrival at the first lock just after closing to force that
// wait.
TEST_F(Itinerary, ALockClosedOnArrivalHoldsTheBoatUntilItOpens) {
  // Montereau → Paris: the upper Seine's locks work from 05:00 to 21:00, local time (UTC + 2 h in May).
  auto route = PlannerRoute(svc, {"Montereau-Fault-Yonne", "FRPAR"});
  ASSERT_TRUE(route.ok) << route.error_message;
  ASSERT_GE(route.locks.size(), 2u);
  // The closing and opening times below are right only if the locks share these hours, so the test
  // stops here if the reference data differ.
  for (const auto& l : route.locks) ASSERT_EQ(l.hours_pattern, "Mo-Su 05:00-21:00") << l.name;
  // Leaving so as to reach the first lock ten minutes after it closed.
  const auto closing = *ParseIso("2026-05-04T19:00:00.000Z"), opening = *ParseIso("2026-05-05T03:00:00.000Z");
  // 21:00 local is 19:00 UTC. If the first lock is 90 minutes away, the boat leaves at 17:40 UTC
  // and gets there at 19:10, ten minutes too late, and must wait until 03:00 UTC.
  const auto departure = Plus(closing, 10 - route.locks[0].eta_minutes);
  auto v = CreateVoyage({{"departurePort", "Montereau-Fault-Yonne"}, {"arrivalPort", "Paris – Port de Bercy"},
                         {"arrivalPlaceCode", "FRPAR"}, {"departurePlannedAt", FormatIso(departure)}});
  auto answer = WaitItinerary(Str(v["id"]));
  ASSERT_EQ(Str(answer.at("itinerary").at("status")), "ready") << json::serialize(answer);
  auto locks = answer.at("data").as_array();
  ASSERT_EQ(locks.size(), route.locks.size());
  // The night's wait moves every lock after and the arrival.
  const double first = route.locks[0].eta_minutes;
  // The first lock is passed exactly at opening, and the others keep their distance in minutes
  // from it. This supposes that no later lock makes the boat wait a second time.
  for (std::size_t i = 0; i < locks.size(); ++i)
    ExpectAbout(locks[i].at("eta_planned"), Plus(opening, route.locks[i].eta_minutes - first), route.locks[i].name);
  ExpectAbout(answer.at("itinerary").at("arrival_eta"), Plus(opening, route.duration_minutes - first), "arrival");
  // A voyage without stops answers an empty array, not null, so a client can loop over it
  // directly.
  EXPECT_TRUE(answer.at("itinerary").at("stops").as_array().empty());
}

// Tries each planned lock that has a code with each of its coded alternatives, so both outcomes of
// a replan, new route or plain swap, are held to the same result.
TEST_F(Itinerary, ReplanKeepsANewRouteOnlyWhenItAvoidsTheReplacedLock) {
  auto v = CreateVoyage({{"departurePort", "Paris"}, {"departurePlaceCode", "FRPAR"}, {"arrivalPort", "Rouen"},
                         {"arrivalPlaceCode", "FRURO"}});
  std::string id = Str(v["id"]);
  auto original = WaitItinerary(id).at("data").as_array();
  std::string base = "/api/voyages/" + id + "/planned-locks";
  int tried = 0;
  for (const auto& lock : original) {
    std::string isrs = Str(lock.at("lock_isrs"));
    // A lock without a code cannot be named in replaceIsrs.
    if (isrs.empty()) continue;
    // The previous round left a changed plan behind. The alternatives depend on what the itinerary
    // passes, so the planner's own locks are put back before asking for them.
    ASSERT_EQ(c.PostJson(base + "/recalculate", json::object{}, A()).status, 200);
    auto alternatives = c.Get("/api/voyages/" + id + "/lock-alternatives?isrs=" + isrs, A()).Json().at("data").as_array();
    for (const auto& alt : alternatives) {
      if (!alt.at("isrs_code").is_string()) continue;
      // Put back once more for each alternative, because the replan just before has already
      // removed the lock about to be replaced.
      ASSERT_EQ(c.PostJson(base + "/recalculate", json::object{}, A()).status, 200);
      auto replan = c.PostJson("/api/voyages/" + id + "/replan", {{"replaceIsrs", isrs}, {"withIsrs", alt.at("isrs_code")}}, A());
      ASSERT_EQ(replan.status, 200) << replan.body;
      ++tried;
      // Either way the replaced lock is gone from the plan and the new one is in it.
      bool has_old = false, has_new = false;
      // The stored plan is read again, since what counts is what was kept and not what the replan
      // answered.
      auto after = c.Get(base, A()).Json().at("data").as_array();
      for (const auto& l : after) {
        has_old = has_old || Str(l.at("lock_isrs")) == isrs;
        has_new = has_new || Str(l.at("lock_isrs")) == Str(alt.at("isrs_code"));
      }
      EXPECT_FALSE(has_old) << isrs << " → " << Str(alt.at("isrs_code")) << " " << replan.body;
      EXPECT_TRUE(has_new) << isrs << " → " << Str(alt.at("isrs_code")) << " " << replan.body;
    }
  }
  // If no lock had a usable alternative, the loops would pass without checking anything.
  EXPECT_GT(tried, 0);
}

// One itinerary is carried through add, reorder, delete, swap, recalculate and replan. Each step
// starts from what the last one left, so moving a block changes what the next ones see.
TEST_F(Itinerary, HandCorrectionsRecalculateSwapAndReplan) {
  auto v = CreateVoyage({{"departurePort", "Paris"}, {"departurePlaceCode", "FRPAR"}, {"arrivalPort", "Rouen"},
                         {"arrivalPlaceCode", "FRURO"}});
  std::string id = Str(v["id"]);
  auto planned = WaitItinerary(id);
  auto locks = planned.at("data").as_array();
  ASSERT_GE(locks.size(), 2u);
  std::string base = "/api/voyages/" + id + "/planned-locks";

  auto added = c.PostJson(base, {{"lock_isrs", ""}, {"lock_name", "Écluse provisoire"}, {"waterway", nullptr}}, A());
  ASSERT_EQ(added.status, 201) << added.body;
  EXPECT_EQ(Str(added.Json().at("source")), "manual_add");
  // A lock added by hand goes to the end: with n planned locks it takes n + 1.
  EXPECT_EQ(Num(added.Json().at("sequence_order")), static_cast<double>(locks.size() + 1));
  // A code may be left empty, but one that is given must be known to the reference.
  EXPECT_EQ(c.PostJson(base, {{"lock_isrs", "NOPE"}, {"lock_name", "x"}}, A()).status, 422);

  json::array ids;
  auto current = c.Get(base, A()).Json().at("data").as_array();
  for (const auto& l : current) ids.push_back(l.at("id"));
  // Reversing the list brings the added lock from last to first, which the read after the reorder
  // uses as proof.
  json::array reversed(ids.rbegin(), ids.rend());
  // As with stops, the list must name the whole set; a single id out of several is refused.
  EXPECT_EQ(c.Send("PUT", base + "/reorder", json::serialize(json::object{{"ordered_ids", json::array{ids[0]}}}), A()).status, 422);
  ASSERT_EQ(c.Send("PUT", base + "/reorder", json::serialize(json::object{{"ordered_ids", reversed}}), A()).status, 204);
  EXPECT_EQ(Str(c.Get(base, A()).Json().at("data").at(0).at("source")), "manual_add");
  // The added lock is removed so that the count after the recalculation can be compared with the
  // planner's own.
  ASSERT_EQ(c.Send("DELETE", base + "/" + Str(added.Json().at("id")), "", A()).status, 204);

  // Alternatives of a lock, then a swap without recompute.
  std::string first_isrs = Str(locks[0].at("lock_isrs"));
  auto alternatives = c.Get("/api/voyages/" + id + "/lock-alternatives?isrs=" + first_isrs, A()).Json().at("data").as_array();
  ASSERT_FALSE(alternatives.empty());
  // A lock the itinerary already passes is neither offered nor taken: it would be passed twice.
  for (const auto& a : alternatives)
    for (const auto& l : locks) EXPECT_NE(Str(a.at("isrs_code")), Str(l.at("lock_isrs")));
  std::string second_isrs = Str(locks[1].at("lock_isrs"));
  auto twice = c.PostJson("/api/voyages/" + id + "/swap-lock", {{"replaceIsrs", first_isrs}, {"withIsrs", second_isrs}}, A());
  EXPECT_EQ(twice.status, 422) << twice.body;
  std::string alt = Str(alternatives[0].at("isrs_code"));
  ASSERT_EQ(c.PostJson("/api/voyages/" + id + "/swap-lock", {{"replaceIsrs", first_isrs}, {"withIsrs", alt}}, A()).status, 204);
  bool swapped = false;
  auto after_swap = c.Get(base, A()).Json().at("data").as_array();
  for (const auto& l : after_swap)
    swapped = swapped || (Str(l.at("lock_isrs")) == alt && Str(l.at("source")) == "manual_edit");
  EXPECT_TRUE(swapped);
  // By now alt is itself in the itinerary, so this request is wrong twice; the lock to replace
  // being absent is what gets answered, as 404 and not 422.
  EXPECT_EQ(c.PostJson("/api/voyages/" + id + "/swap-lock", {{"replaceIsrs", "ABSENT"}, {"withIsrs", alt}}, A()).status, 404);

  // Recalculate puts the planner's itinerary back.
  auto recalc = c.PostJson(base + "/recalculate", json::object{}, A());
  ASSERT_EQ(recalc.status, 200) << recalc.body;
  EXPECT_EQ(recalc.Json().at("ok"), true);
  // The count equals the first plan's and, on the next line, the first lock is first again: the
  // reversal and the swap are both undone.
  EXPECT_EQ(Num(recalc.Json().at("inserted_count")), static_cast<double>(locks.size()));
  EXPECT_EQ(Str(c.Get(base, A()).Json().at("data").at(0).at("lock_isrs")), first_isrs);

  // Replan through an alternative answers whether it recomputed or fell back to a swap.
  auto replan = c.PostJson("/api/voyages/" + id + "/replan", {{"replaceIsrs", first_isrs}, {"withIsrs", alt}}, A());
  ASSERT_EQ(replan.status, 200) << replan.body;
  // Comparing the two flags for inequality demands that exactly one is true.
  EXPECT_NE(replan.Json().at("recalculated").as_bool(), replan.Json().at("swapped").as_bool());

  // Per-lock data: "no data" stated in the answer when no source is configured.
  auto hydro = c.Get("/api/voyages/" + id + "/hydrometeo", A()).Json();
  EXPECT_EQ(hydro.at("available"), false);
  // There is one entry per planned lock even without data, so the client can match entries to
  // locks and show the gap.
  EXPECT_EQ(hydro.at("perLock").as_array().size(), c.Get(base, A()).Json().at("data").as_array().size());
  EXPECT_TRUE(hydro.at("perLock").at(0).at("level").at("value").is_null());
  // Opening hours come from the reference locks' patterns, on the day of the planned passage.
  auto hours = c.Get("/api/voyages/" + id + "/lock-hours", A()).Json();
  EXPECT_EQ(hours.at("available"), true);
  EXPECT_EQ(Num(hours.at("per_lock").at(0).at("sequence_order")), 1);
  auto net = svc.app().network().Current();
  for (const auto& entry : hours.at("per_lock").as_array()) {
    // Null hours mean nothing is known for that lock, which is an accepted answer.
    if (entry.at("hours").is_null()) continue;
    auto h = entry.at("hours");
    // Known hours take one of three forms: open all day, closed that day, or an opening time.
    EXPECT_TRUE(h.at("is_24h").as_bool() || h.at("closed").as_bool() || h.at("open_from").is_string()) << json::serialize(entry);
  }

  // Permission and frozen itinerary.
  std::string viewer = svc.TokenFor(org_a, {"voyage:view"});
  EXPECT_EQ(c.PostJson(base + "/recalculate", json::object{}, svc.Auth(viewer)).status, 403);
  // Cancelled only now, because the refusal on the next line would hit the earlier corrections
  // too.
  ASSERT_EQ(Action(id, "cancel").status, 204);
  EXPECT_EQ(ErrorCode(c.PostJson(base + "/recalculate", json::object{}, A())), "VOYAGE_CLOSED");
}

// A source answering every station's level, stale for one station.
class FakeHydrometeo : public voyages::HydrometeoSource {
 public:
  // Only levels are answered. The empty result for other measures is what makes the discharge null
  // in the test below.
  std::optional<voyages::StationMeasure> Latest(const reference::GaugingStation& station, const std::string& measure) override {
    if (measure != "level") return std::nullopt;
    return voyages::StationMeasure{2.35, "m", "2026-05-04T06:00:00.000Z", station.name == stale_station, 1};
  }
  // Compared with the station's name, not with an id or code.
  std::string stale_station;
};

TEST_F(Itinerary, HydrometeoComesFromTheSourceWhenOneIsPlugged) {
  auto v = CreateVoyage({{"departurePlaceCode", "FRPAR"}, {"arrivalPlaceCode", "FRURO"}});
  std::string id = Str(v["id"]);
  // The data are given per planned lock, so the itinerary must be stored before they are asked
  // for.
  WaitItinerary(id);
  auto source = std::make_shared<FakeHydrometeo>();
  svc.app().ports().voyages.hydrometeo = source;
  auto hydro = c.Get("/api/voyages/" + id + "/hydrometeo", A()).Json();
  // The default ports come back as soon as the answer is in, before any check, so the fake does
  // not stay plugged in.
  svc.app().ports().voyages = {};
  EXPECT_EQ(hydro.at("available"), true);
  EXPECT_FALSE(hydro.as_object().contains("message"));
  int with_level = 0;
  for (const auto& entry : hydro.at("perLock").as_array()) {
    const auto& level = entry.at("level");
    // Some locks have no station to read from, so they are passed over here and the count at the
    // end makes sure that not all were.
    if (level.at("name").is_null() || level.at("value").is_null()) continue;
    ++with_level;
    EXPECT_EQ(Num(level.at("value")), 2.35);
    EXPECT_EQ(Str(level.at("measuredAt")), "2026-05-04T06:00:00.000Z");
    EXPECT_EQ(Num(level.at("alarmStatus")), 1);
    EXPECT_TRUE(entry.at("discharge").at("value").is_null());
  }
  EXPECT_GT(with_level, 0) << json::serialize(hydro);
}

}  // namespace
}  // namespace halovarde::testing
