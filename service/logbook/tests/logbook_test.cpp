// The logbook over HTTP: days filled from a voyage's journal and split at midnight, violations as
// read, the crew of a day carried over to the sessions, signatures and what a signed day refuses.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/ids.h"
#include "logbook/paris_time.h"
#include "logbook_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Exercises the regulatory logbook from its sources to its signature. Days come from a voyage,
// from a crew session or from a direct POST; the tests then read them back over HTTP and compare
// minutes, crew lines and violations. Fixed past dates keep the expected minutes stable, and
// instants are sent in UTC while days are cut on Paris time. Refusals are often checked by error
// code as well as status, because several rules share 409 or 422.
class LogbookDays : public LogbookTest {};

TEST_F(LogbookDays, AVoyageFrom2000To0200FillsTwoDays) {
  auto voyage = Str(CreatedObject(c.PostJson("/api/voyages",
                                             {{"boatId", boat}, {"reference", "V-NUIT"}, {"kind", "voyage"},
                                              {"departurePort", "Rouen"}, {"arrivalPort", "Paris"}},
                                             A()))["id"]);
  // 20:00 and 02:00 in Paris in winter.
  ASSERT_EQ(c.PostJson("/api/voyages/" + voyage + "/start", {{"actualAt", "2026-01-15T19:00:00.000Z"}}, A()).status, 204);
  // In Paris time the lock lasts from 22:00 to 22:20 and the mooring from 23:00 to 23:30. Only the
  // mooring is expected to reduce navigation. Spelling out std::pair in the first element gives
  // the list its type.
  for (auto [type, at] : {std::pair{"lock_in", "2026-01-15T21:00:00.000Z"}, {"lock_out", "2026-01-15T21:20:00.000Z"},
                          {"mooring", "2026-01-15T22:00:00.000Z"}, {"mooring_end", "2026-01-15T22:30:00.000Z"}}) {
    auto res = c.PostJson("/api/voyages/" + voyage + "/events",
                          {{"id", NewUuid()}, {"eventType", type}, {"eventAt", at}}, A());
    ASSERT_EQ(res.status, 201) << res.body;
  }
  // 01:00 UTC is 02:00 in Paris, which leaves 120 minutes after midnight for the second day.
  ASSERT_EQ(c.PostJson("/api/voyages/" + voyage + "/end", {{"actualAt", "2026-01-16T01:00:00.000Z"}}, A()).status, 200);

  auto days = Days("2026-01-01", "2026-01-31");
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days["2026-01-15"].at("navigation_minutes").as_int64(), 240 - 30);  // 20:00–24:00 less the mooring
  EXPECT_EQ(days["2026-01-16"].at("navigation_minutes").as_int64(), 120);
  EXPECT_FALSE(days["2026-01-15"].at("is_in_progress").as_bool());
  // Recomputing a day answers the voyages covering it; a day without any answers none.
  auto regen = c.PostJson(DaysPath() + "/2026-01-16/regenerate", {}, A());
  ASSERT_EQ(regen.status, 200) << regen.body;
  EXPECT_EQ(regen.Json().at("voyages").as_int64(), 1);
  EXPECT_EQ(regen.Json().at("navigation_minutes").as_int64(), 120);
  auto empty = c.PostJson(DaysPath() + "/2026-01-20/regenerate", {}, A());
  EXPECT_EQ(empty.Json().at("voyages").as_int64(), 0);
  // Still two: recomputing the 20th, which no voyage covers, did not make a day appear in the
  // reading.
  EXPECT_EQ(Days("2026-01-01", "2026-01-31").size(), 2u);
}

// One day with one unchanged crew line is read under each mode in turn, so a different result can
// only come from the mode. Work runs from minute 300 to 1410, leaving 300 minutes before and 30
// after: 330 in all, or 5h30. The A1 case expects those two pieces to be reported as one
// uninterrupted rest.
TEST_F(LogbookDays, ViolationsAreReadAgainstTheDaysMode) {
  struct Case {
    std::optional<std::string> mode;
    std::vector<std::string> messages;  // by their beginning
  };
  // The deckhand worked 05:00–23:30: 5h30 of rest.
  const std::vector<Case> cases = {
      {std::nullopt, {"Mode d'exploitation non renseigné."}},
      {"A1", {"Lucas Moreau : repos ininterrompu de 5h30"}},
      {"A2", {"Lucas Moreau : repos de 5h30"}},
      {"B", {}},  // 24 h per 48 h: the day before is unknown
  };
  auto day = RecordDay("2026-02-10");
  std::string id = Str(day.at("id"));
  ASSERT_EQ(AddCrew(id, deckhand, Periods({{5 * 60, 23 * 60 + 30}})).status, 201);
  for (const auto& c_ : cases) {
    // RecordDay sends a mode on every call, so the day without one is obtained by clearing the
    // column in the database.
    if (c_.mode) RecordDay("2026-02-10", *c_.mode);
    else svc.app().database().Acquire()->Query("UPDATE logbook_days SET operating_mode = NULL WHERE id = ?", {id});
    auto got = Days("2026-02-10", "2026-02-10")["2026-02-10"].at("violations").as_array();
    // Stops the test on a differing count, which keeps the index into the expected messages within
    // range below.
    ASSERT_EQ(got.size(), c_.messages.size()) << c_.mode.value_or("none") << ": " << json::serialize(got);
    // rfind with position 0 can only match at the start, so this compares beginnings and leaves
    // the rest of the wording free.
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(Str(got[i].at("message")).rfind(c_.messages[i], 0), 0u) << Str(got[i].at("message"));
  }
}

TEST_F(LogbookDays, WorkPeriodsAreCheckedAndRestIsTheirComplement) {
  auto id = Str(RecordDay("2026-02-11").at("id"));
  struct Case {
    json::array periods;
    int status;
  };
  // The accepted case has to stay last: a member can be added once per day, so any case after it
  // would get 409. The 422 cases before it must leave no line behind for the same reason.
  const std::vector<Case> cases = {
      {Periods({{720, 600}}), 422},                // ends before it starts
      {Periods({{360, 720}, {700, 900}}), 422},     // overlap
      {Periods({{0, 1441}}), 422},                  // past the day
      {json::array(9, json::object{{"from_min", 0}, {"to_min", 1}}), 422},
      {Periods({{360, 1320}}), 201},
  };
  for (const auto& k : cases) {
    auto res = AddCrew(id, deckhand, k.periods);
    EXPECT_EQ(res.status, k.status) << json::serialize(k.periods) << " " << res.body;
    if (k.status == 422) EXPECT_EQ(ErrorCode(res), "VALIDATION_ERROR");
  }
  // The day is a temporary that lives until the end of this statement; dereferencing the pointer
  // copies the line out in time.
  auto line = *CrewOf(Days("2026-02-11", "2026-02-11")["2026-02-11"], deckhand);
  // 1320 - 360 gives 960 minutes of work; the 480 left of 1440 are 360 in the morning and 120 in
  // the evening.
  EXPECT_EQ(line.at("work_minutes").as_int64(), 960);
  EXPECT_EQ(line.at("rest_minutes").as_int64(), 480);
  EXPECT_EQ(json::serialize(line.at("rest_periods")), json::serialize(Periods({{0, 360}, {1320, 1440}})));
  EXPECT_EQ(AddCrew(id, deckhand, Periods({})).status, 409);  // once per day
}

// Follows one crew change in both directions between day and session: a line added to the day puts
// the member into the session, and deleting the line takes the member out again. A rebuild after
// each step checks that the session does not undo it.
TEST_F(LogbookDays, AddingAndRemovingAMemberIsCarriedOverToTheSessions) {
  // A closed session on 2026-02-12, 07:00–18:00 Paris time, with the captain alone.
  ASSERT_EQ(OpenCrew({captain}, captain, {{"started_at", "2026-02-12T06:00:00.000Z"}}).status, 201);
  ASSERT_EQ(CloseCrew({{"ended_at", "2026-02-12T17:00:00.000Z"}}).status, 200);
  // No RecordDay call here: the closed session is enough for the day and the captain's line to
  // appear.
  auto day = Days("2026-02-12", "2026-02-12")["2026-02-12"];
  ASSERT_NE(CrewOf(day, captain), nullptr);
  EXPECT_EQ(CrewOf(day, captain)->at("work_minutes").as_int64(), 11 * 60);

  ASSERT_EQ(AddCrew(Str(day.at("id")), deckhand, Periods({{7 * 60, 12 * 60}})).status, 201);
  auto session = History().at(0).as_object();
  std::set<std::string> aboard;
  for (const auto& m : session.at("members").as_array()) aboard.insert(Str(m.at("user_id")));
  EXPECT_EQ(aboard, (std::set<std::string>{captain, deckhand}));
  // The hours written by hand are kept when the day is rebuilt from the sessions.
  ASSERT_EQ(c.PostJson(DaysPath() + "/2026-02-12/regenerate", {}, A()).status, 200);
  // 300 minutes is what was entered by hand, whereas the session lasts 660, so this tells the two
  // sources apart. The fresh read also supplies the line id used for the deletion below.
  day = Days("2026-02-12", "2026-02-12")["2026-02-12"];
  EXPECT_EQ(CrewOf(day, deckhand)->at("work_minutes").as_int64(), 5 * 60);

  // Removed, the deckhand leaves the session and does not come back with a rebuild.
  ASSERT_EQ(c.Send("DELETE", "/api/logbook-crew/" + Str(CrewOf(day, deckhand)->at("id")), "", A()).status, 200);
  ASSERT_EQ(History().at(0).at("members").as_array().size(), 1u);
  ASSERT_EQ(c.PostJson(DaysPath() + "/2026-02-12/regenerate", {}, A()).status, 200);
  EXPECT_EQ(CrewOf(Days("2026-02-12", "2026-02-12")["2026-02-12"], deckhand), nullptr);
  // The captain of the day's session stays.
  day = Days("2026-02-12", "2026-02-12")["2026-02-12"];
  // The code is checked along with the status, since 409 is also the answer to a duplicate member
  // or a signed day.
  auto res = c.Send("DELETE", "/api/logbook-crew/" + Str(CrewOf(day, captain)->at("id")), "", A());
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(ErrorCode(res), "CREW_CAPTAIN");
}

// Builds a day having a mode, a session and a line written by hand, signs it, then tries the
// writes that could alter it, both on the day and through the session's times. Each must be
// refused with the same code, and the day must read exactly as it did when signed.
TEST_F(LogbookDays, ASignedDayRefusesEveryChange) {
  ASSERT_EQ(OpenCrew({captain, deckhand}, captain, {{"started_at", "2026-03-02T06:00:00.000Z"}}).status, 201);
  ASSERT_EQ(CloseCrew({{"ended_at", "2026-03-02T16:00:00.000Z"}}).status, 200);
  auto day = RecordDay("2026-03-02");
  const std::string id = Str(day.at("id"));
  ASSERT_EQ(AddCrew(id, helmsman, Periods({{8 * 60, 12 * 60}})).status, 201);
  // Read again because the helmsman's line was added after the day was fetched, and its id is
  // needed for the correction and the removal.
  day = Days("2026-03-02", "2026-03-02")["2026-03-02"];
  const std::string line = Str(CrewOf(day, helmsman)->at("id"));
  const std::string session = Str(History().at(0).at("id"));

  auto signed_res = Sign(id, kCaptainPassword);
  ASSERT_EQ(signed_res.status, 200) << signed_res.body;
  // Kept as the reference for the final comparison.
  auto signed_day = signed_res.Json().as_object();
  EXPECT_TRUE(signed_day.at("is_signed").as_bool());
  EXPECT_EQ(Str(signed_day.at("signed_by_user_id")), captain);
  EXPECT_EQ(Str(signed_day.at("signed_by_name")), "Yannick Le Goff");
  EXPECT_EQ(Str(signed_day.at("content_hash")).size(), 64u);
  EXPECT_FALSE(Str(signed_day.at("signed_at")).empty());

  struct Write {
    const char* what;
    std::string method, target;
    json::object body;
  };
  // Requests are otherwise plausible, so that the signature is what refuses: signing again uses
  // the right password, for instance. The deckhand being added is already in the session, and a
  // duplicate would answer 409 too, so the loop also checks the error code.
  const std::vector<Write> writes = {
      {"mode", "POST", DaysPath() + "/2026-03-02", {{"operating_mode", "A2"}}},
      {"recompute", "POST", DaysPath() + "/2026-03-02/regenerate", {}},
      {"add", "POST", "/api/logbook-entries/" + id + "/crew", {{"user_id", deckhand}, {"crew_function", "matelot"}}},
      {"correct", "PATCH", "/api/logbook-crew/" + line, {{"work_periods", Periods({{8 * 60, 13 * 60}})}}},
      {"remove", "DELETE", "/api/logbook-crew/" + line, {}},
      {"sign again", "POST", "/api/logbook-entries/" + id + "/sign", {{"password", kCaptainPassword}}},
      {"session start", "PATCH", CrewPath("/" + session + "/times"), {{"started_at", "2026-03-02T05:00:00.000Z"}}},
      {"session end", "PATCH", CrewPath("/" + session + "/times"), {{"ended_at", "2026-03-02T17:00:00.000Z"}}},
      {"a member's boarding", "PATCH", CrewPath("/" + session + "/members/" + deckhand + "/times"),
       {{"joined_at", "2026-03-02T07:00:00.000Z"}}},
  };
  for (const auto& w : writes) {
    auto res = c.Send(w.method, w.target, w.body.empty() ? "" : json::serialize(w.body),
                      [&] {
                        // A() returns its own copy of the headers, so the content type added here
                        // does not carry over to other requests.
                        auto h = A();
                        h.emplace_back("Content-Type", "application/json");
                        return h;
                      }());
    EXPECT_EQ(res.status, 409) << w.what << ": " << res.body;
    EXPECT_EQ(ErrorCode(res), "LOGBOOK_DAY_SIGNED") << w.what;
  }
  auto after = Days("2026-03-02", "2026-03-02")["2026-03-02"];
  // Comparing serialised text covers every field, hash and signing time included, and also
  // requires the signing response and the later reading to list them in the same order.
  EXPECT_EQ(json::serialize(after), json::serialize(signed_day));
}

TEST_F(LogbookDays, AWrongPasswordIsRefusedThenAttemptsAreLimited) {
  const std::string id = Str(RecordDay("2026-03-03").at("id"));
  // A day not over yet is not signed, whatever the password.
  auto today = c.PostJson(DaysPath() + "/" + logbook::ParisDate(Now()), {{"operating_mode", "A1"}}, A());
  ASSERT_EQ(today.status, 201) << today.body;
  // With the right password given, the refusal can only come from the day itself.
  auto early = Sign(Str(today.Json().at("id")), kCaptainPassword);
  EXPECT_EQ(ErrorCode(early), "LOGBOOK_DAY_IN_PROGRESS");

  auto wrong = Sign(id, "pas-le-bon-mot-de-passe");
  EXPECT_EQ(wrong.status, 422);
  EXPECT_EQ(ErrorCode(wrong), "INVALID_PASSWORD");
  // The refused password must not be echoed in the answer.
  EXPECT_EQ(wrong.body.find("pas-le-bon"), std::string::npos);
  // Counts the 422 answers, starting with the one above. The loop ends at the first other status:
  // four more 422 and then a 429 leave refused at 5. The bound of 10 ends it even if no limit ever
  // applies, and the status check then fails.
  int refused = 1;
  HttpResult last;
  while (refused < 10 && (last = Sign(id, "encore-faux")).status == 422) ++refused;
  EXPECT_EQ(last.status, 429) << last.body;
  EXPECT_EQ(ErrorCode(last), "TOO_MANY_ATTEMPTS");
  EXPECT_LE(refused, 6);
  // Blocked, even the right password is not checked; the day stays unsigned.
  EXPECT_EQ(Sign(id, kCaptainPassword).status, 429);
  EXPECT_FALSE(Days("2026-03-03", "2026-03-03")["2026-03-03"].at("is_signed").as_bool());
  // Only the caller's own password signs: the deckhand holding the right has none to give.
  auto deckhand_token = svc.TokenFor(org_a, EveryRight(), deckhand, "matelot");
  // A different user and a different day, so the captain's block does not decide the answer: 422
  // is the password refusal, not 429, and not 403 since the token holds every right.
  const std::string other = Str(RecordDay("2026-03-04").at("id"));
  EXPECT_EQ(Sign(other, kCaptainPassword, svc.Auth(deckhand_token)).status, 422);
}

// Runs the same four writes under each role's own permissions and compares the statuses. The order
// matters: the line must exist before it is corrected, and it is corrected before it may be
// removed.
TEST_F(LogbookDays, WritesFollowTheRolesPermissions) {
  // The pointer from FindBaseRole is used unchecked, so a role added to the table must be one it
  // finds.
  auto rights = [](const char* role) { return org::FindBaseRole(role)->permissions; };
  struct Case {
    const char* role;
    int add, correct, remove, sign;
  };
  const std::vector<Case> cases = {
      {"capitaine", 201, 200, 200, 422},  // signs (the wrong password is what refuses)
      {"timonier", 201, 403, 403, 422},
      {"matelot", 403, 403, 403, 403},
      {"viewer", 403, 403, 403, 403},
      {"accountant", 403, 403, 403, 403},
  };
  int n = 0;
  for (const auto& k : cases) {
    std::string user = AddUser(org_a, k.role, "Membre", std::to_string(n));
    auto h = svc.Auth(svc.TokenFor(org_a, rights(k.role), user, k.role));
    // Gives each role its own day, so that no line or refusal carries over: n = 0 gives
    // 2026-04-01, and the zero is dropped from n = 9, which gives 2026-04-10.
    std::string date = "2026-04-" + std::string(n < 9 ? "0" : "") + std::to_string(n + 1);
    ++n;
    const std::string id = Str(RecordDay(date).at("id"));
    auto added = c.PostJson("/api/logbook-entries/" + id + "/crew", {{"user_id", deckhand}, {"crew_function", "matelot"}}, h);
    EXPECT_EQ(added.status, k.add) << k.role << " " << added.body;
    // When the role may not add, the captain adds the line instead, so the correction and removal
    // below have a real target and test the permission.
    if (added.status != 201) ASSERT_EQ(AddCrew(id, deckhand, Periods({})).status, 201);
    const std::string line = Str(CrewOf(Days(date, date)[date], deckhand)->at("id"));
    // Send takes its headers as given, so the first one from the role's token is paired with a
    // JSON content type.
    EXPECT_EQ(c.Send("PATCH", "/api/logbook-crew/" + line, R"({"crew_function":"timonier"})",
                     {h[0], {"Content-Type", "application/json"}})
                  .status,
              k.correct)
        << k.role;
    EXPECT_EQ(c.Send("DELETE", "/api/logbook-crew/" + line, "", h).status, k.remove) << k.role;
    // The password is wrong on purpose: 422 shows that the role got past the permission check, 403
    // that it did not, and the day is signed in neither case.
    EXPECT_EQ(Sign(id, "pas-le-sien", h).status, k.sign) << k.role;
  }
}

TEST_F(LogbookDays, TheExtractIsAPdfOfTheMonth) {
  auto id = Str(RecordDay("2026-02-14").at("id"));
  ASSERT_EQ(AddCrew(id, deckhand, Periods({{6 * 60, 18 * 60}})).status, 201);
  auto res = c.Get(DaysPath() + "/pdf?from=2026-02-01&to=2026-02-28", A());
  ASSERT_EQ(res.status, 200);
  // A PDF begins with this marker; the content of the pages is not examined.
  EXPECT_EQ(res.body.rfind("%PDF-", 0), 0u);
  // The file name carries the first date of the requested range.
  EXPECT_NE(res.Header("content-disposition").find("livre-de-bord-2026-02-01.pdf"), std::string::npos);
  // The other organisation's boat answers 404, as if it did not exist, even though the token holds
  // every right in its own organisation.
  EXPECT_EQ(c.Get(DaysPath(boat_b) + "/pdf?from=2026-02-01&to=2026-02-28", A()).status, 404);
}

}  // namespace
}  // namespace halovarde::testing
