// Crew sessions over HTTP: the resume question, relays and in-place corrections, one open session
// per boat under concurrent and replayed openings, pauses and replacements feeding the logbook,
// time corrections, who may write, and the hours drawn from the sessions and the logbook.
#include <gtest/gtest.h>

#include <future>

#include "core/clock.h"
#include "logbook/paris_time.h"
#include "logbook_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Ago serves the tests whose sessions run up to the present; those that check exact hours use
// fixed dates instead.
class CrewSessions : public LogbookTest {
 protected:
  // An ISO instant `minutes` before now.
  static std::string Ago(int minutes) { return FormatIso(Now() - std::chrono::minutes(minutes)); }
};

// Each case works 08:00 to 11:30, closes, then opens again, and checks the answer and how many
// sessions the history then holds. The resume case goes on to check the logbook day.
TEST_F(CrewSessions, TheResumeQuestion) {
  // The Paris day before yesterday, then yesterday (the sessions left open run up to now).
  const std::string day = logbook::PreviousDate(logbook::PreviousDate(logbook::ParisDate(Now())));
  auto local = [&](const std::string& date, int minute) {
    // Counts minutes from the start of the Paris day: 11 * 60 + 30 = 690 gives 11:30, as long as
    // the clocks do not change that day.
    return FormatIso(logbook::ParisDayStart(date) + std::chrono::minutes(minute));
  };
  const std::string morning = local(day, 8 * 60), closed = local(day, 11 * 60 + 30);
  const std::string afternoon = local(day, 14 * 60), next_day = local(logbook::NextDate(day), 8 * 60);
  struct Case {
    const char* what;
    std::string reopen_at;
    const char* mode;  // "" for none
    int status;
    std::size_t sessions;  // in the history afterwards
  };
  // A refusal leaves the one closed session, "resume" reopens that same one, and "new" adds a
  // second. On the next Paris day "ask" has nothing to ask about, so it opens a second session
  // too.
  const std::vector<Case> cases = {
      {"ask, same day", afternoon, "ask", 409, 1},
      {"no mode, same day", afternoon, "", 409, 1},
      {"resume", afternoon, "resume", 201, 1},
      {"new", afternoon, "new", 201, 2},
      {"ask, the next day", next_day, "ask", 201, 2},
  };
  for (const auto& k : cases) {
    // A boat for each case: a session left open by one would otherwise turn the next opening into
    // a correction or a relay.
    std::string boat_id = CreateTestBoat(c, A(), std::string("Bateau ") + k.what);
    auto open = c.PostJson(CrewPath("", boat_id),
                           {{"member_user_ids", json::array{json::string(captain), json::string(deckhand)}},
                            {"captain_user_id", captain}, {"started_at", morning}},
                           A());
    ASSERT_EQ(open.status, 201) << open.body;
    ASSERT_EQ(c.PostJson(CrewPath("/close", boat_id), {{"ended_at", closed}}, A()).status, 200);
    // Same crew and captain as in the morning, so that the time and the mode alone decide the
    // outcome.
    json::object body{{"member_user_ids", json::array{json::string(captain), json::string(deckhand)}},
                      {"captain_user_id", captain}, {"started_at", k.reopen_at}};
    // Tests the first character: with "" the field is left out of the body altogether, which is
    // the "no mode" case.
    if (*k.mode) body["resume_mode"] = k.mode;
    auto res = c.PostJson(CrewPath("", boat_id), body, A());
    EXPECT_EQ(res.status, k.status) << k.what << ": " << res.body;
    if (k.status == 409) {
      EXPECT_EQ(ErrorCode(res), "CREW_DAY_CLOSED_TODAY") << k.what;
      // The refusal gives the time of the closing, so a client can ask its question without
      // another request.
      EXPECT_EQ(Str(res.Json().at("error").at("details").at("ended_at")), closed) << k.what;
    }
    auto history = GetJson(CrewPath("/history", boat_id)).at("data").as_array();
    EXPECT_EQ(history.size(), k.sessions) << k.what;
    // The mode is a C string; the conversion makes this compare the text and not the pointers.
    if (std::string(k.mode) == "resume") {
      const auto& s = history.at(0).as_object();
      // A resumed session keeps its id and loses its end, and the time between becomes a finished
      // pause of the whole crew, from 11:30 to 14:00, with no member named.
      EXPECT_EQ(Str(s.at("id")), Str(open.Json().at("id")));
      EXPECT_TRUE(s.at("ended_at").is_null());
      ASSERT_EQ(s.at("pauses").as_array().size(), 1u);
      const auto& gap = s.at("pauses").at(0).as_object();
      EXPECT_TRUE(gap.at("member_user_id").is_null());
      EXPECT_EQ(Str(gap.at("started_at")), closed);
      EXPECT_EQ(Str(gap.at("ended_at")), afternoon);
      // One day of work with the stop between left out: 08:00–11:30 and 14:00–16:00 in Paris.
      ASSERT_EQ(c.PostJson(CrewPath("/close", boat_id), {{"ended_at", local(day, 16 * 60)}}, A()).status, 200);
      auto days = GetJson("/api/boats/" + boat_id + "/logbook-regulatory?from=" + day + "&to=" + day).at("data");
      ASSERT_EQ(days.as_array().size(), 1u);
      // The expected periods are in minutes of the Paris day: 480 to 690 and 840 to 960. Comparing
      // serialized text makes the order of the periods and of their fields count as well.
      EXPECT_EQ(json::serialize((*CrewOf(days.at(0).as_object(), deckhand)).at("work_periods")),
                json::serialize(Periods({{8 * 60, 11 * 60 + 30}, {14 * 60, 16 * 60}})));
    }
  }
}

// While a session is open the crew decides: the same people, in whatever order, correct it (200);
// different people close it and open the next (201). The mode "ask" is sent in both cases to show
// that it does not matter here.
TEST_F(CrewSessions, ARelayNeverAsksAndTheSameCrewCorrectsInPlace) {
  auto first = OpenCrew({captain, deckhand}, captain, {{"started_at", Ago(180)}});
  ASSERT_EQ(first.status, 201);
  // Same crew: the start and the captain are corrected, nothing closes.
  auto corrected = OpenCrew({deckhand, captain}, deckhand, {{"started_at", Ago(200)}, {"resume_mode", "ask"}});
  ASSERT_EQ(corrected.status, 200) << corrected.body;
  EXPECT_EQ(Str(corrected.Json().at("id")), Str(first.Json().at("id")));
  // The second opening named the deckhand as captain, and the open session takes this over under
  // its old id.
  EXPECT_EQ(Str(corrected.Json().at("captain_user_id")), deckhand);
  EXPECT_EQ(History().size(), 1u);
  // Another crew: a relay, asked nothing, and again.
  for (const auto& crew : {std::vector<std::string>{captain, helmsman}, std::vector<std::string>{captain}}) {
    auto relay = OpenCrew(crew, captain, {{"resume_mode", "ask"}});
    ASSERT_EQ(relay.status, 201) << relay.body;
  }
  auto history = History();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_TRUE(history.at(0).at("ended_at").is_null());
  // The history is newest first, so index 0 is the open session and 1 and 2 are those the relays
  // closed.
  for (int i : {1, 2}) EXPECT_EQ(Str(history.at(i).at("end_reason")), "crew_relay");
  // A relay leaves no gap: the old session ends at the very instant the new one starts.
  EXPECT_EQ(Str(history.at(1).at("ended_at")), Str(history.at(0).at("started_at")));
}

TEST_F(CrewSessions, TwoConcurrentOpeningsMakeOneSession) {
  auto open = [&] { return OpenCrew({captain, deckhand}, captain); };
  // The async policy gives each request its own thread. Under the default policy both could be
  // deferred until get() and run one after the other, and the race would go untested.
  auto x = std::async(std::launch::async, open), y = std::async(std::launch::async, open);
  auto rx = x.get(), ry = y.get();
  // Either request may win, so the statuses are compared as a set: one must open the session (201)
  // and the other find it open with the same crew (200).
  EXPECT_EQ(std::set<int>({rx.status, ry.status}), (std::set<int>{200, 201})) << rx.body << ry.body;
  EXPECT_EQ(Str(rx.Json().at("id")), Str(ry.Json().at("id")));
  EXPECT_EQ(History().size(), 1u);
}

// The session is closed between the two identical requests and the mode is "new", so a second
// opening carried out afresh would leave two sessions in the history instead of one.
TEST_F(CrewSessions, OneKeyReplayedMakesOneSession) {
  auto headers = A();
  headers.emplace_back("Idempotency-Key", "ouverture-1");
  json::object body{{"member_user_ids", json::array{json::string(captain)}}, {"captain_user_id", captain},
                    {"started_at", Ago(30)}, {"resume_mode", "new"}};
  auto first = c.PostJson(CrewPath(), body, headers);
  ASSERT_EQ(first.status, 201);
  ASSERT_EQ(CloseCrew().status, 200);
  auto replay = c.PostJson(CrewPath(), body, headers);
  EXPECT_EQ(replay.status, 201);
  // The replay returns the first answer as it was, although the session has been closed since.
  EXPECT_EQ(replay.body, first.body);
  EXPECT_EQ(History().size(), 1u);
}

// Follows one session from its start two hours ago through pauses, a replacement and the closing,
// to the lines it leaves in today's logbook.
TEST_F(CrewSessions, PausesAndReplacementsShapeTheDaysHours) {
  ASSERT_EQ(OpenCrew({captain, deckhand}, captain, {{"started_at", Ago(120)}}).status, 201);
  auto crew_pause = c.PostJson(CrewPath("/pauses"), {{"reason", "Pause équipe"}}, A());
  ASSERT_EQ(crew_pause.status, 201) << crew_pause.body;
  EXPECT_EQ(c.PostJson(CrewPath("/pauses"), {{"reason", "Pause équipe"}}, A()).status, 409);  // one at a time
  auto own = c.PostJson(CrewPath("/pauses"), {{"member_user_id", deckhand}}, A());
  ASSERT_EQ(own.status, 201);
  EXPECT_EQ(ErrorCode(c.PostJson(CrewPath("/pauses"), {{"member_user_id", deckhand}}, A())), "CREW_PAUSE_RUNNING");
  EXPECT_EQ(c.PostJson(CrewPath("/pauses"), {{"member_user_id", helmsman}}, A()).status, 422);  // not aboard
  // A crew pause and a member's own may run side by side; it is a second one of the same kind that
  // gets the 409.
  EXPECT_EQ(GetJson(CrewPath("/pauses")).at("data").as_array().size(), 2u);
  for (const auto& p : {crew_pause, own})
    ASSERT_EQ(c.Send("PATCH", CrewPath("/pauses/" + Str(p.Json().at("id"))), "", A()).status, 200);
  // Ended pauses stay in the list as long as the session is open.
  EXPECT_FALSE(GetJson(CrewPath("/pauses")).at("data").at(0).at("ended_at").is_null());

  // The captain is not replaced; the deckhand is, by the helmsman.
  EXPECT_EQ(c.PostJson(CrewPath("/members/replace"), {{"from_user_id", captain}, {"to_user_id", helmsman}}, A()).status,
            422);
  auto replaced = c.PostJson(CrewPath("/members/replace"), {{"from_user_id", deckhand}, {"to_user_id", helmsman}}, A());
  ASSERT_EQ(replaced.status, 200) << replaced.body;
  int present = 0;
  auto session = replaced.Json();
  for (const auto& m : session.at("members").as_array()) {
    if (Str(m.at("user_id")) == deckhand) EXPECT_EQ(Str(m.at("replaced_by_user_id")), helmsman);
    // Adds 1 for a member still aboard. The deckhand's row remains, with its departure, so the
    // count is 2: the captain and the helmsman.
    present += m.at("left_at").is_null();
  }
  EXPECT_EQ(present, 2);
  ASSERT_EQ(CloseCrew({{"end_location_name", "  Rouen  "}}).status, 200);
  auto last = GetJson(CrewPath("/last")).at("session");
  // The location was sent with spaces around it and is stored trimmed.
  EXPECT_EQ(Str(last.at("end_location_name")), "Rouen");
  EXPECT_TRUE(GetJson(CrewPath()).at("session").is_null());
  EXPECT_EQ(ErrorCode(CloseCrew()), "CREW_SESSION_NOT_OPEN");

  // Today's logbook day has a line per member, live no more; hours drawn from the sessions.
  const std::string today = logbook::ParisDate(Now());
  auto lines = GetJson(DaysPath() + "?from=" + today + "&to=" + today).at("data");
  ASSERT_FALSE(lines.as_array().empty());
  auto day = lines.at(0).as_object();
  for (const auto& user : {captain, deckhand, helmsman}) {
    ASSERT_NE(CrewOf(day, user), nullptr) << user;
    EXPECT_FALSE(CrewOf(day, user)->at("is_live").as_bool());
  }
  // An upper bound, not an exact figure: the pauses take time away, and if the test runs soon
  // after midnight in Paris, part of the two hours belongs to the day before.
  EXPECT_LE(CrewOf(day, captain)->at("work_minutes").as_int64(), 120);
}

// Two sessions on one day, 06:00 to 10:00 and 12:00 to 16:00 UTC, are corrected in turn. The
// second opening needs the mode "new", as the day was already closed once and would otherwise be
// refused.
TEST_F(CrewSessions, TimeCorrectionsKeepOrderAndStayApartFromOtherSessions) {
  ASSERT_EQ(OpenCrew({captain}, captain, {{"started_at", "2026-02-02T06:00:00.000Z"}}).status, 201);
  ASSERT_EQ(CloseCrew({{"ended_at", "2026-02-02T10:00:00.000Z"}}).status, 200);
  ASSERT_EQ(OpenCrew({captain, deckhand}, captain, {{"started_at", "2026-02-02T12:00:00.000Z"}, {"resume_mode", "new"}}).status, 201);
  ASSERT_EQ(CloseCrew({{"ended_at", "2026-02-02T16:00:00.000Z"}}).status, 200);
  auto history = History();
  const std::string later = Str(history.at(0).at("id")), earlier = Str(history.at(1).at("id"));
  struct Case {
    const char* what;
    std::string session;
    json::object body;
    int status;
  };
  // The cases share the two sessions, so the order matters: the refused ones must change nothing,
  // and the accepted one comes last. 13:00 falls inside the later session and 09:00 inside the
  // earlier, while 11:00 lies in the free time between them.
  const std::vector<Case> cases = {
      {"end before start", earlier, {{"ended_at", "2026-02-02T05:00:00.000Z"}}, 422},
      {"into the next session", earlier, {{"ended_at", "2026-02-02T13:00:00.000Z"}}, 422},
      {"into the session before", later, {{"started_at", "2026-02-02T09:00:00.000Z"}}, 422},
      {"in the future", later, {{"ended_at", FormatIso(Now() + std::chrono::hours(2))}}, 422},
      {"an earlier start", later, {{"started_at", "2026-02-02T11:00:00.000Z"}}, 200},
  };
  for (const auto& k : cases) {
    auto res = c.Send("PATCH", CrewPath("/" + k.session + "/times"), json::serialize(k.body),
                      {A()[0], {"Content-Type", "application/json"}});
    EXPECT_EQ(res.status, k.status) << k.what << ": " << res.body;
  }
  // The day is rebuilt: the deckhand now boards at 12:00 Paris time, its first minute of work.
  auto day = Days("2026-02-02", "2026-02-02")["2026-02-02"];
  // 11:00 UTC is 12:00 in Paris in February, minute 720. The deckhand joined at the old start, so
  // moving the start moved the boarding along with it.
  EXPECT_EQ(CrewOf(day, deckhand)->at("work_periods").at(0).at("from_min").as_int64(), 12 * 60);
  // 10:30 is before the session's corrected start of 11:00, so this boarding cannot be accepted.
  auto boarding = c.Send("PATCH", CrewPath("/" + later + "/members/" + deckhand + "/times"),
                         R"({"joined_at":"2026-02-02T10:30:00.000Z"})", {A()[0], {"Content-Type", "application/json"}});
  EXPECT_EQ(boarding.status, 422) << boarding.body;  // before the session
  EXPECT_EQ(c.Send("PATCH", CrewPath("/" + later + "/members/" + helmsman + "/times"),
                   R"({"joined_at":"2026-02-02T12:30:00.000Z"})", {A()[0], {"Content-Type", "application/json"}})
                .status,
            404);  // not of that session
}

// The role and the right are both needed: the crew roles fail with the same rights that let the
// managers through, and a captain fails with the viewing right alone.
TEST_F(CrewSessions, WritesNeedAManagingRoleAndTheEventRight) {
  struct Case {
    const char* role;
    std::set<std::string> rights;
    int status;
  };
  const std::set<std::string> events = {"voyage_event:create", "voyage:view"};
  const std::vector<Case> cases = {
      {"org_owner", events, 201}, {"org_admin", events, 201},     {"manager", events, 201},
      {"capitaine", events, 201}, {"batelier", events, 403},      {"matelot", events, 403},
      {"timonier", events, 403},  {"capitaine", {"voyage:view"}, 403},
  };
  for (const auto& k : cases) {
    // A new boat each time, so that each permitted opening is a first one and answers 201 rather
    // than 200.
    std::string boat_id = CreateTestBoat(c, A(), std::string("Bateau ") + k.role);
    auto h = svc.Auth(svc.TokenFor(org_a, k.rights, captain, k.role));
    auto res = c.PostJson(CrewPath("", boat_id), {{"captain_user_id", captain}}, h);
    EXPECT_EQ(res.status, k.status) << k.role << ": " << res.body;
    // Reading is open to whoever sees voyages.
    EXPECT_EQ(c.Get(CrewPath("", boat_id), h).status, 200) << k.role;
  }
  // Another organisation's member is not put aboard.
  auto foreign = OpenCrew({captain, outsider}, captain);
  EXPECT_EQ(foreign.status, 422) << foreign.body;
}

// A night session is split at midnight in Paris: 21:00 to 01:00 UTC gives two hours on the 5th and
// two on the 6th, so two days worked but one session.
TEST_F(CrewSessions, HoursOverParisDaysAndTheWorkTimeReport) {
  // 22:00 → 02:00 Paris time on the night of 5 to 6 February, with the deckhand.
  ASSERT_EQ(OpenCrew({captain, deckhand}, captain, {{"started_at", "2026-02-05T21:00:00.000Z"}}).status, 201);
  ASSERT_EQ(CloseCrew({{"ended_at", "2026-02-06T01:00:00.000Z"}}).status, 200);
  auto team = GetJson("/api/crew-time/team-stats?from=2026-02-01&to=2026-02-28").at("users").as_array();
  ASSERT_EQ(team.size(), 2u);
  for (const auto& u : team) {
    EXPECT_EQ(u.at("days_worked").as_int64(), 2);
    EXPECT_EQ(u.at("sessions_count").as_int64(), 1);
    EXPECT_DOUBLE_EQ(u.at("total_hours").as_double(), 4.0);
  }
  // Without user_id the figures are the caller's own. Asking for the 5th alone cuts the session at
  // midnight and leaves 2 of its 4 hours.
  auto mine = GetJson("/api/crew-time/stats?from=2026-02-05&to=2026-02-05");
  EXPECT_DOUBLE_EQ(mine.at("total_hours").as_double(), 2.0);
  auto theirs = GetJson("/api/crew-time/stats?user_id=" + deckhand + "&from=2026-02-01&to=2026-02-28");
  ASSERT_EQ(theirs.at("per_day").as_array().size(), 2u);
  EXPECT_EQ(Str(theirs.at("per_day").at(0).at("boat_name")), "Le Vaillant");
  auto no_view = svc.Auth(svc.TokenFor(org_a, {"voyage:view"}, deckhand, "matelot"));
  // Without user:view, another member's hours are refused, while the next request, for one's own,
  // succeeds.
  EXPECT_EQ(c.Get("/api/crew-time/stats?user_id=" + captain + "&from=2026-02-01&to=2026-02-28", no_view).status, 403);
  EXPECT_EQ(c.Get("/api/crew-time/stats?from=2026-02-01&to=2026-02-28", no_view).status, 200);

  // The report reads the logbook; a session still open is listed apart.
  ASSERT_EQ(OpenCrew({captain}, captain, {{"started_at", Ago(60)}}).status, 201);
  auto report = GetJson("/api/analytics/work-time?from=2026-02-01T00:00:00.000Z&to=2026-02-28T23:59:59.000Z");
  EXPECT_EQ(report.at("totals").at("people_count").as_int64(), 2);
  // Two people at 4 hours each. The session opened just above is counted under open_sessions and
  // adds nothing here.
  EXPECT_DOUBLE_EQ(report.at("totals").at("work_hours").as_double(), 8.0);
  ASSERT_EQ(report.at("open_sessions").as_array().size(), 1u);
  EXPECT_EQ(report.at("open_sessions").at(0).at("count").as_int64(), 1);
  for (const auto& p : report.at("people").as_array()) EXPECT_EQ(p.at("days").as_int64(), 2);
}

}  // namespace
}  // namespace halovarde::testing
