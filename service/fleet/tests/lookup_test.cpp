// The register look-up over HTTP: it always ends (sources skipped, failing or too slow), merges
// what the sources found with their names, reports conflicts without revealing another
// organisation's boat, and belongs to the organisation that started it.
#include <chrono>
#include <thread>

#include "fleet_fixture.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using namespace std::chrono_literals;

// A register that answers what it was given, after an optional delay.
class FakeRegister : public fleet::RegisterSource {
 public:
  FakeRegister(fleet::RegisterAnswer answer, std::chrono::milliseconds delay = 0ms) : answer_(std::move(answer)), delay_(delay) {}
  fleet::RegisterAnswer Lookup(const fleet::RegisterQuery& q, std::chrono::milliseconds timeout) override {
    // Recorded before the sleep and without a lock, so a test should read the list only once the
    // look-up is done.
    queries.push_back(q);
    // Overruns the timeout on purpose, but by 1.5 s at most: a 5 s delay with a 300 ms timeout
    // sleeps 1.8 s. That is late enough to count as too slow without holding the worker for the
    // full delay.
    std::this_thread::sleep_for(std::min(delay_, timeout + 1500ms));
    return answer_;
  }
  std::vector<fleet::RegisterQuery> queries;

 private:
  fleet::RegisterAnswer answer_;
  std::chrono::milliseconds delay_;
};

class Lookup : public FleetTest {
 protected:
  // Returns an empty id when the start is refused; the failed expectation has then already marked
  // the test.
  std::string Start(json::object body, const std::string& token = "") {
    auto res = c.PostJson("/api/boats/lookup/start", body, svc.Auth(token.empty() ? a : token));
    EXPECT_EQ(res.status, 201) << res.body;
    return res.status == 201 ? std::string(res.Json().at("pending_id").as_string()) : "";
  }
  // Polls as the client does (every 500 ms) and fails the test after 60 polls.
  json::object PollUntilDone(const std::string& id) {
    // 60 polls with 500 ms between them give a look-up about 30 s to end.
    for (int i = 0; i < 60; ++i) {
      auto poll = GetJson("/api/boats/lookup/poll/" + id).as_object();
      // An error ends the polling as well as done, so callers must check which of the two they
      // got.
      if (poll.at("done").as_bool() || !poll.at("error").is_null()) return poll;
      std::this_thread::sleep_for(500ms);
    }
    // This failure does not stop the test by itself, but the empty object returned next makes the
    // caller's at("done") throw.
    ADD_FAILURE() << "the look-up never ended";
    return {};
  }
  // An unknown name gives an empty object, so a later at("status") throws and cannot pass by
  // accident.
  static json::object Source(const json::object& poll, const std::string& name) {
    for (const auto& s : poll.at("sources").as_array())
      if (Str(s.at("name")) == name) return s.as_object();
    return {};
  }
};

TEST_F(Lookup, WithNoSourceConfiguredEverySourceIsSkippedAndTheLookupEnds) {
  struct Case {
    json::object body;
    std::string anfr_reason, ais_reason;
  };
  // AIS is searched by MMSI alone, so the case with only an ENI gets its own reason there. The
  // third case shows that an empty ENI counts as not given and is not refused for its length.
  const std::vector<Case> cases = {
      {{{"mmsi", "226000200"}, {"eni", "01234500"}}, "Source non configurée", "Source non configurée"},
      {{{"eni", "01234501"}}, "Source non configurée", "MMSI non fourni"},
      {{{"mmsi", "226000202"}, {"eni", ""}}, "Source non configurée", "Source non configurée"},
  };
  for (const auto& k : cases) {
    auto poll = PollUntilDone(Start(k.body));
    EXPECT_TRUE(poll.at("done").as_bool());
    EXPECT_TRUE(poll.at("error").is_null());
    EXPECT_EQ(Source(poll, "Registre ANFR").at("status"), "skipped");
    EXPECT_EQ(Str(Source(poll, "Registre ANFR").at("reason")), k.anfr_reason);
    EXPECT_EQ(Source(poll, "AIS").at("status"), "skipped");
    EXPECT_EQ(Str(Source(poll, "AIS").at("reason")), k.ais_reason);
    // Skipped sources do not block creation: the typed codes are enough for a draft. This differs
    // from sources that all failed, which end the look-up in error.
    EXPECT_TRUE(poll.at("can_create").as_bool());
    EXPECT_EQ(poll.at("warnings").as_array().size(), 1u);
    // The typed codes make the draft.
    for (const char* key : {"mmsi", "eni"})
      if (k.body.contains(key) && !k.body.at(key).as_string().empty()) {
        // Reached only for codes that were really typed; the empty ENI of the third case is passed
        // over.
        EXPECT_EQ(poll.at("draft").at(key), k.body.at(key));
        EXPECT_EQ(poll.at("draft_sources").at(key).at("source"), "saisie");
      }
  }
}

TEST_F(Lookup, AStartWithAnIdempotencyKeyRunsOnce) {
  Headers h = A();
  h.emplace_back("Idempotency-Key", "7a1c4b0e-lookup-once");
  auto first = c.PostJson("/api/boats/lookup/start", {{"mmsi", "226000250"}}, h);
  ASSERT_EQ(first.status, 201) << first.body;
  // Same key and same body: the second start answers 201 again, but with the first job's id, so no
  // second job is started.
  auto again = c.PostJson("/api/boats/lookup/start", {{"mmsi", "226000250"}}, h);
  ASSERT_EQ(again.status, 201) << again.body;
  EXPECT_EQ(again.Json().at("pending_id"), first.Json().at("pending_id"));
  EXPECT_TRUE(PollUntilDone(Str(first.Json().at("pending_id"))).at("done").as_bool());
}

TEST_F(Lookup, RefusesCodesOfTheWrongLength) {
  // In order: an MMSI of 8 digits where 9 are needed, an ENI of 7 where 8 are needed, no code at
  // all, and an MMSI of the right length made of letters.
  for (auto body : {json::object{{"mmsi", "22600020"}}, json::object{{"eni", "0123450"}}, json::object{},
                    json::object{{"mmsi", "abcdefghi"}}}) {
    auto res = c.PostJson("/api/boats/lookup/start", body, A());
    EXPECT_EQ(res.status, 422) << json::serialize(body);
  }
}

TEST_F(Lookup, MergesFoundFieldsWithTheirSourceAndKeepsOnlyValidOnes) {
  // The test keeps its own shared pointer so that it can read the recorded queries afterwards.
  // Three fields are there to be turned down: a boat type that does not exist, an MMSI other than
  // the typed one, and a key the draft does not know.
  auto anfr = std::make_shared<FakeRegister>(fleet::RegisterAnswer{
      fleet::SourceStatus::kSuccess,
      {{"name", "La Marne"}, {"call_sign", "FM1234"}, {"construction_year", 1978}, {"licensee_name", "Batellerie Martin"},
       {"boat_type", "submarine"}, {"length_overall", 85.0}, {"mmsi", "226999999"}, {"password", "x"}},
      ""});
  auto ais = std::make_shared<FakeRegister>(fleet::RegisterAnswer{
      fleet::SourceStatus::kSuccess, {{"name", "LA MARNE"}, {"beam_overall", 9.5}, {"current_destination", "ROUEN"}}, ""});
  // The sources must be plugged in before Start, since the job may query them as soon as it is
  // created.
  svc.app().ports().fleet.anfr = anfr;
  svc.app().ports().fleet.ais = ais;

  auto poll = PollUntilDone(Start({{"mmsi", "226000300"}, {"eni", "01234530"}}));
  ASSERT_TRUE(poll.at("done").as_bool());
  ASSERT_EQ(anfr->queries.size(), 1u);
  EXPECT_EQ(anfr->queries[0].eni, "01234530");  // by ENI when given
  // With both codes typed, the register is asked by ENI alone and the MMSI stays unset; AIS gets
  // the MMSI.
  EXPECT_FALSE(anfr->queries[0].mmsi);
  EXPECT_EQ(ais->queries[0].mmsi, "226000300");
  EXPECT_EQ(Source(poll, "Registre ANFR").at("status"), "success");
  EXPECT_TRUE(Source(poll, "AIS").at("latency_ms").is_int64());

  auto draft = poll.at("draft").as_object();
  auto from = [&](const char* key) { return poll.at("draft_sources").at(key).at("source").as_string(); };
  EXPECT_EQ(draft.at("name"), "La Marne");
  EXPECT_EQ(from("name"), "Registre ANFR");  // the first source keeps the field
  EXPECT_EQ(Num(draft.at("beam_overall")), 9.5);
  EXPECT_EQ(from("beam_overall"), "AIS");
  EXPECT_EQ(draft.at("current_destination"), "ROUEN");
  EXPECT_EQ(draft.at("mmsi"), "226000300");  // the typed code wins, with a warning
  EXPECT_EQ(from("mmsi"), "saisie");
  EXPECT_FALSE(draft.contains("boat_type"));  // not a boat type
  EXPECT_FALSE(draft.contains("password"));
  // Only the differing MMSI raises a warning; the dropped boat type and the unknown key go
  // silently. The text quotes the register's number, so the user can compare it with the typed
  // one.
  ASSERT_EQ(poll.at("warnings").as_array().size(), 1u);
  EXPECT_NE(std::string(poll.at("warnings").at(0).as_string()).find("226999999"), std::string::npos);
  EXPECT_TRUE(poll.at("can_create").as_bool());
}

TEST_F(Lookup, ASlowOrFailingSourceEndsInErrorAndTheLookupStillEnds) {
  // Set before Start. The AIS fake sleeps 1.8 s against this 300 ms, a wide enough margin for it
  // to be late.
  svc.app().ports().fleet.source_timeout = 300ms;
  svc.app().ports().fleet.anfr = std::make_shared<FakeRegister>(fleet::RegisterAnswer{fleet::SourceStatus::kError, {}, "HTTP 503"});
  svc.app().ports().fleet.ais = std::make_shared<FakeRegister>(fleet::RegisterAnswer{fleet::SourceStatus::kSuccess, {{"name", "X"}}, ""}, 5s);
  std::string id = Start({{"mmsi", "226000400"}});
  // While the job runs, each source shows its own state: the register has answered, AIS has not.
  json::value running;
  // Polls every 50 ms, because the 500 ms step of PollUntilDone could miss the short time in which
  // the register has answered and AIS is still pending. The loop gives up after about 2 s, and the
  // checks below then fail.
  for (int i = 0; i < 40; ++i) {
    running = GetJson("/api/boats/lookup/poll/" + id);
    if (Str(running.at("sources").at(0).at("status")) != "pending") break;
    std::this_thread::sleep_for(50ms);
  }
  // Sources keep a fixed order here: the register first, AIS second.
  EXPECT_EQ(Str(running.at("sources").at(0).at("status")), "error");
  EXPECT_EQ(Str(running.at("sources").at(1).at("status")), "pending");
  EXPECT_FALSE(running.at("done").as_bool());
  EXPECT_FALSE(running.at("can_create").as_bool());
  auto poll = PollUntilDone(id);
  EXPECT_TRUE(poll.at("done").as_bool());
  EXPECT_EQ(Source(poll, "Registre ANFR").at("status"), "error");
  EXPECT_EQ(Source(poll, "Registre ANFR").at("reason"), "HTTP 503");
  EXPECT_EQ(Source(poll, "AIS").at("status"), "error");
  // The fake does return a success with a name, but after the timeout, so the source reports the
  // delay instead.
  EXPECT_EQ(Source(poll, "AIS").at("reason"), "Délai dépassé.");
  // Every source failed: the look-up ends with an error the client shows at the input step.
  EXPECT_FALSE(poll.at("error").is_null());
  EXPECT_FALSE(poll.at("can_create").as_bool());
}

TEST_F(Lookup, AJobLeftPendingIsClosedAtItsDeadline) {
  std::string id = Start({{"mmsi", "226000500"}});
  // As if the worker had died mid-way: a source still pending, the deadline passed.
  {
    // The connection goes out of scope before the poll, so the test does not hold it while the
    // service answers.
    auto conn = svc.app().database().Acquire();
    conn->Query("UPDATE boat_lookups SET done = FALSE, deadline_at = '2000-01-01T00:00:00.000Z', "
                "sources = '[{\"name\":\"AIS\",\"status\":\"pending\",\"latency_ms\":null,\"reason\":null}]' WHERE id = ?",
                {id});
  }
  // A single poll, not PollUntilDone: the first request after the deadline must already find the
  // job closed, with its pending source turned into an error.
  auto poll = GetJson("/api/boats/lookup/poll/" + id);
  EXPECT_TRUE(poll.at("done").as_bool());
  EXPECT_EQ(poll.at("sources").at(0).at("status"), "error");
  EXPECT_EQ(poll.at("sources").at(0).at("reason"), "Délai dépassé.");
}

TEST_F(Lookup, ConflictsNameOwnBoatsButNothingOfAnotherOrganisation) {
  std::string mine = CreateBoat({{"name", "Mon Bateau"}, {"mmsi", "226000600"}});
  // Created with the other organisation's token, so one look-up below meets both kinds of
  // conflict: the MMSI of an own boat and the ENI of a foreign one.
  std::string theirs = CreateBoat({{"name", "Secret B"}, {"eni", "01234560"}}, b);

  auto poll = PollUntilDone(Start({{"mmsi", "226000600"}, {"eni", "01234560"}}));
  auto conflicts = poll.at("conflicts").as_array();
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0].at("type"), "already_in_org");
  EXPECT_EQ(conflicts[0].at("field"), "mmsi");
  EXPECT_EQ(Str(conflicts[0].at("boat_id")), mine);
  EXPECT_EQ(conflicts[0].at("boat_name"), "Mon Bateau");
  // Compares the whole object, so an added boat_id or boat_name would fail the test.
  EXPECT_EQ(conflicts[1].as_object(), (json::object{{"type", "claimed_by_other_org"}, {"field", "eni"}}));
  EXPECT_FALSE(poll.at("can_create").as_bool());
  // Searches the raw body for the name and the id, so the check does not depend on which field
  // might carry them.
  std::string raw = c.Get("/api/boats/lookup/poll/" + std::string(Start({{"eni", "01234560"}})), A()).body;
  EXPECT_EQ(raw.find("Secret B"), std::string::npos);
  EXPECT_EQ(raw.find(theirs), std::string::npos);

  // Completing one's own boat: that boat is no conflict.
  auto enrich = PollUntilDone(Start({{"mmsi", "226000600"}, {"boat_id", mine}}));
  EXPECT_TRUE(enrich.at("conflicts").as_array().empty());
  EXPECT_TRUE(enrich.at("can_create").as_bool());
}

TEST_F(Lookup, AJobBelongsToTheOrganisationThatStartedIt) {
  std::string id = Start({{"mmsi", "226000700"}});
  // 404 and not 403: a foreign job answers exactly like the unknown id below, so its existence is
  // not revealed. A caller of the right organisation who lacks the permission does get 403.
  EXPECT_EQ(c.Get("/api/boats/lookup/poll/" + id, B()).status, 404);
  EXPECT_EQ(c.Get("/api/boats/lookup/poll/unknown", A()).status, 404);
  std::string viewer = svc.TokenFor(org_a, {"boat:view"});
  EXPECT_EQ(c.Get("/api/boats/lookup/poll/" + id, svc.Auth(viewer)).status, 403);
  // boat:update is enough on its own to follow a look-up, because completing an existing boat uses
  // it too.
  std::string editor = svc.TokenFor(org_a, {"boat:update"});
  EXPECT_EQ(c.Get("/api/boats/lookup/poll/" + id, svc.Auth(editor)).status, 200);
  // Completing another organisation's boat is refused like an unknown one.
  std::string theirs = CreateBoat({{"name", "B"}}, b);
  // The MMSI is well formed and used by no boat here, so the refusal comes from boat_id alone.
  EXPECT_EQ(c.PostJson("/api/boats/lookup/start", {{"mmsi", "226000701"}, {"boat_id", theirs}}, A()).status, 404);
}

}  // namespace
}  // namespace halovarde::testing
