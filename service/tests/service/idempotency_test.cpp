// Writes carrying Idempotency-Key are applied at most once per key and organisation.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/idempotency.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;
using http::ApiError;
using http::Auth;
using http::Request;
using http::Response;

// Holds a write inside its handler until the test lets it go.
struct Gate {
  // Guards both flags, which are shared by the server thread in Enter and the test thread in the
  // other two methods.
  std::mutex mu;
  std::condition_variable cv;
  // Neither flag is ever reset. Once the gate is open, later calls of Enter pass straight through.
  bool entered = false, open = false;
  // Reports its arrival, then blocks. The wait gives up the mutex while it sleeps, so Open can
  // take it, and the predicate covers spurious wake-ups as well as an Open that came first.
  void Enter() {
    std::unique_lock lock(mu);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  // Returns at once if the handler has already arrived, so it does not matter which thread gets
  // there first.
  void WaitEntered() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return entered; });
  }
  void Open() {
    std::lock_guard lock(mu);
    open = true;
    cv.notify_all();
  }
};
// Global because Routes is static and its handlers have no access to the fixture.
Gate gate;

class Idempotency : public ::testing::Test {
 protected:
  static void Routes(http::Router& r) {
    r.Add({"POST", "/api/test/gated-partner", Auth::kMember, "partner:create", [](Request&, Context& ctx) {
             ctx.db().Query("INSERT INTO partners (id, organization_id, partner_type, name, is_charterer, is_active, created_at, updated_at) "
                            "VALUES ('p-gated', ?, 'shipper', 'Gardé', FALSE, TRUE, 'x', 'x')",
                            {ctx.OrgId()});
             // Stops after the insert and before the handler returns, so the test can look at the
             // database while the write is still uncommitted.
             gate.Enter();
             return Response::Json(json::object{{"id", "p-gated"}}, 201);
           }});
    // Writes, then refuses definitively: the refusal is what a replay must get, without the write.
    r.Add({"POST", "/api/test/write-then-refuse", Auth::kMember, "partner:create", [](Request&, Context& ctx) -> Response {
             ctx.db().Query("INSERT INTO partners (id, organization_id, partner_type, name, is_charterer, is_active, created_at, updated_at) "
                            "VALUES ('p-refused', ?, 'shipper', 'Refusé', FALSE, TRUE, 'x', 'x')",
                            {ctx.OrgId()});
             throw ApiError::Unprocessable("TEST_REFUSED", "Refusé après écriture.");
           }});
    // A write that takes a while, so concurrent replays overlap with it.
    r.Add({"POST", "/api/test/slow-partner", Auth::kMember, "partner:create", [](Request& req, Context& ctx) {
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             auto& body = req.Json();
             ctx.db().Query("INSERT INTO partners (id, organization_id, partner_type, name, is_charterer, is_active, created_at, updated_at) "
                            "VALUES (?, ?, 'shipper', ?, FALSE, TRUE, 'x', 'x')",
                            {std::string(body.at("id").as_string()), ctx.OrgId(), std::string(body.at("name").as_string())});
             return Response::Json(json::object{{"id", body.at("id")}}, 201);
           }});
    // The first call inserts "fail-once-0" and throws; the second inserts "fail-once-1" and
    // answers 200. The insert comes before the throw so that there is an effect to undo, and a row
    // left by the failed call would show up in the count of 'tmp' rows.
    r.Add({"POST", "/api/test/fail-once", Auth::kSelf, "", [](Request&, Context& ctx) -> Response {
             // Static, so the count carries over from one request to the next; atomic, because
             // handlers may run on different server threads.
             static std::atomic<int> calls{0};
             ctx.db().Query("INSERT INTO organizations (id, name, type, created_at, updated_at) VALUES (?, 'tmp', 'shipowner', 'x', 'x')",
                            {"fail-once-" + std::to_string(calls.load())});
             // A plain exception becomes a 500 and frees the key, unlike the ApiError thrown
             // above, whose answer is recorded and replayed.
             if (calls++ == 0) throw std::runtime_error("boom");
             return Response::Json(json::object{{"calls", calls.load()}});
           }});
  }

  // Must stay the first member: the client, the organisation and the token below are all made from
  // it.
  TestService svc{{.extra_routes = Routes}};
  HttpClient c = svc.client();
  std::string org = svc.CreateOrganization("A");
  std::string token = svc.TokenFor(org, {"partner:view", "partner:create"}, "user-1");

  Headers WithKey(const std::string& key, const std::string& tok) {
    Headers h = svc.Auth(tok);
    h.emplace_back("Idempotency-Key", key);
    return h;
  }
  // Reads on a connection of its own, so it sees committed claims only. It counts by key across
  // all organisations.
  std::int64_t ClaimsOf(const std::string& key) {
    auto conn = svc.app().database().Acquire();
    return conn->Query("SELECT COUNT(*) AS n FROM idempotency_keys WHERE idem_key = ?", {key}).rows[0]["n"].AsInt();
  }
  // Counts committed partners of the fixture's organisation; those of other organisations are left
  // out.
  std::int64_t PartnerCount() {
    auto conn = svc.app().database().Acquire();
    return conn->Query("SELECT COUNT(*) AS n FROM partners WHERE organization_id = ?", {org}).rows[0]["n"].AsInt();
  }
};

TEST_F(Idempotency, SequentialReplayAnswersTheStoredResponse) {
  json::object body{{"partner_type", "shipper"}, {"name", "Une fois"}};
  auto first = c.PostJson("/api/partners", body, WithKey("6f1c2f3e-1111-4111-8111-000000000001", token));
  // Same key, same body and same token: the answer must be the stored one, byte for byte,
  // including the id of the partner created the first time.
  auto second = c.PostJson("/api/partners", body, WithKey("6f1c2f3e-1111-4111-8111-000000000001", token));
  ASSERT_EQ(first.status, 201);
  EXPECT_EQ(second.status, 201);
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(second.Header("idempotent-replayed"), "true");
  EXPECT_EQ(PartnerCount(), 1);
  // A new key is a new write.
  c.PostJson("/api/partners", body, WithKey("6f1c2f3e-1111-4111-8111-000000000002", token));
  EXPECT_EQ(PartnerCount(), 2);
}

TEST_F(Idempotency, ConcurrentAttemptsWithOneKeyApplyOnce) {
  json::object body{{"id", "p-concurrent"}, {"name", "Concurrent"}};
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element without a lock and nothing
  // is reallocated under it.
  std::vector<HttpResult> results(8);
  // The index is captured by value because the loop goes on changing it while the threads run.
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = c.PostJson("/api/test/slow-partner", body, WithKey("k-concurrent", token)); });
  for (auto& t : threads) t.join();
  int created = 0;
  for (const auto& r : results) {
    // Each waits for the first attempt and then answers its response.
    EXPECT_EQ(r.status, 201) << r.body;
    // An answer without the replay header comes from the attempt that did the work. Of the eight,
    // exactly one may lack it.
    if (r.Header("idempotent-replayed").empty()) ++created;
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(PartnerCount(), 1);
}

TEST_F(Idempotency, KeyReusedForAnotherRequestIsRefused) {
  c.PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "A"}}, WithKey("k-reuse", token));
  // Only the name differs, so the body has to be part of what is compared with the first request.
  auto other = c.PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "B"}}, WithKey("k-reuse", token));
  EXPECT_EQ(other.status, 422);
  EXPECT_EQ(other.Json().at("error").at("code"), "IDEMPOTENCY_KEY_REUSED");
  EXPECT_EQ(PartnerCount(), 1);
}

TEST_F(Idempotency, KeysAreScopedByOrganisation) {
  std::string org_b = svc.CreateOrganization("B");
  // The user id is the same as in the first token, which leaves the organisation as the only
  // difference between the two callers.
  std::string token_b = svc.TokenFor(org_b, {"partner:create"}, "user-1");
  json::object body{{"partner_type", "shipper"}, {"name", "Même clé"}};
  auto a = c.PostJson("/api/partners", body, WithKey("k-shared", token));
  auto b = c.PostJson("/api/partners", body, WithKey("k-shared", token_b));
  EXPECT_EQ(b.status, 201);
  EXPECT_TRUE(b.Header("idempotent-replayed").empty());
  EXPECT_NE(a.Json().at("id"), b.Json().at("id"));
}

TEST_F(Idempotency, AFailedAttemptReleasesTheKeyAndLeavesNoEffect) {
  auto first = c.PostJson("/api/test/fail-once", json::object{}, WithKey("k-fail", token));
  EXPECT_EQ(first.status, 500);
  // With no claim left behind, the next attempt runs the handler again instead of being told that
  // the key is busy or getting the 500 back.
  EXPECT_EQ(ClaimsOf("k-fail"), 0);
  auto second = c.PostJson("/api/test/fail-once", json::object{}, WithKey("k-fail", token));
  EXPECT_EQ(second.status, 200) << second.body;
  auto conn = svc.app().database().Acquire();
  // One row: "fail-once-1" from the second attempt. A count of two would mean that the failed
  // attempt had left its insert behind.
  EXPECT_EQ(conn->Query("SELECT COUNT(*) AS n FROM organizations WHERE name = 'tmp'").rows[0]["n"].AsInt(), 1);
}

TEST_F(Idempotency, ValidationRefusalIsReplayedAsIs) {
  // An unknown partner type is refused with 422. Unlike a 500, that answer is final for this key.
  json::object bad{{"partner_type", "pirate"}, {"name", "X"}};
  auto first = c.PostJson("/api/partners", bad, WithKey("k-invalid", token));
  auto again = c.PostJson("/api/partners", bad, WithKey("k-invalid", token));
  EXPECT_EQ(first.status, 422);
  EXPECT_EQ(again.status, 422);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(PartnerCount(), 0);
}

// The claim, the effect and the recorded answer commit together: while the write runs, nothing
// of it (its claim included) is visible to other connections.
TEST_F(Idempotency, TheClaimCommitsWithTheWrite) {
  // Written by the thread below and read only after join, which makes the access safe without a
  // lock.
  HttpResult first;
  std::thread write([&] { first = c.PostJson("/api/test/gated-partner", json::object{}, WithKey("k-gated", token)); });
  // From here until Open, the handler has done its insert but its transaction has not committed.
  gate.WaitEntered();
  EXPECT_EQ(ClaimsOf("k-gated"), 0);
  EXPECT_EQ(PartnerCount(), 0);
  gate.Open();
  write.join();
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(ClaimsOf("k-gated"), 1);
  EXPECT_EQ(PartnerCount(), 1);
  auto again = c.PostJson("/api/test/gated-partner", json::object{}, WithKey("k-gated", token));
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(again.Header("idempotent-replayed"), "true");
}

TEST_F(Idempotency, ARefusalAfterAWriteUndoesTheWriteAndIsReplayed) {
  auto first = c.PostJson("/api/test/write-then-refuse", json::object{}, WithKey("k-refused", token));
  auto again = c.PostJson("/api/test/write-then-refuse", json::object{}, WithKey("k-refused", token));
  EXPECT_EQ(first.status, 422);
  EXPECT_EQ(first.Json().at("error").at("code"), "TEST_REFUSED");
  EXPECT_EQ(again.status, 422);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(again.Header("idempotent-replayed"), "true");
  // The refusal is recorded although the insert is rolled back, so undoing the write must not undo
  // the record of the answer.
  EXPECT_EQ(PartnerCount(), 0);
}

TEST_F(Idempotency, KeysAreKeptThirtyDaysThenPurged) {
  c.PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "Vieux"}}, WithKey("k-old", token));
  c.PostJson("/api/partners", {{"partner_type", "shipper"}, {"name", "Récent"}}, WithKey("k-recent", token));
  auto conn = svc.app().database().Acquire();
  conn->Query("UPDATE idempotency_keys SET created_at = '2000-01-01T00:00:00.000Z' WHERE idem_key = 'k-old'");
  // Only the claim moved back to the year 2000 is past the thirty days. The other was made a
  // moment ago and stays.
  EXPECT_EQ(IdempotencyStore::Purge(*conn, std::chrono::hours(24 * 30)), 1);
  // 29 days old is still kept.
  conn->Query("UPDATE idempotency_keys SET created_at = ? WHERE idem_key = 'k-recent'",
              {FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) - std::chrono::hours(24 * 29))});
  EXPECT_EQ(IdempotencyStore::Purge(*conn, std::chrono::hours(24 * 30)), 0);
}

// Who may take over a running claim: this instance's ended boots leave claims it takes at once;
// another instance's claim keeps its lease while it runs.
TEST_F(Idempotency, ARunningClaimIsTakenOverAtOnceOnlyFromAnEndedBootOfThisInstance) {
  auto& db = svc.app().database();
  const auto& me = svc.app().identity();
  // Writes a running claim straight into the table, as another process or boot would have left it.
  // The lease ends two minutes from now, so a takeover below cannot be explained by an expired
  // lease.
  auto claim_by = [&](const std::string& key, const std::string& instance, const std::string& boot) {
    auto conn = db.Acquire();
    conn->Query("INSERT INTO idempotency_keys (organization_id, idem_key, user_id, fingerprint, state, locked_until, "
                "created_at, instance_id, boot_id) VALUES (?, ?, 'user-1', 'fp', 'running', ?, ?, ?, ?)",
                {org, key, FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) +
                                     std::chrono::minutes(2)),
                 NowIso(), instance, boot});
  };
  claim_by("k-ended-boot", me.instance_id(), "an-ended-boot");
  claim_by("k-other-instance", "another-folder/0", "its-boot");
  claim_by("k-this-boot", me.instance_id(), me.boot_id());

  IdempotencyStore store(me.instance_id(), me.boot_id(), std::chrono::milliseconds(50));
  // User and fingerprint match those of the stored claims, so the outcome depends only on which
  // instance and boot hold the claim.
  EXPECT_EQ(store.Begin(db, org, "user-1", "k-ended-boot", "fp").outcome, IdempotencyStore::Outcome::kProceed);
  EXPECT_EQ(store.Begin(db, org, "user-1", "k-other-instance", "fp").outcome, IdempotencyStore::Outcome::kBusy);
  // The current boot may still be working on its own claim, so it is busy even for the same
  // instance.
  EXPECT_EQ(store.Begin(db, org, "user-1", "k-this-boot", "fp").outcome, IdempotencyStore::Outcome::kBusy);

  // At start, only the ended boots' claims of this instance go.
  claim_by("k-ended-boot-2", me.instance_id(), "another-ended-boot");
  auto conn = db.Acquire();
  // Only "k-ended-boot-2" goes. "k-ended-boot" was taken over by Begin above and now belongs to
  // the current boot, so it stays in the list below.
  EXPECT_EQ(store.ReleaseAbandoned(*conn), 1);
  auto left = conn->Query("SELECT idem_key FROM idempotency_keys WHERE state = 'running' ORDER BY idem_key").rows;
  std::vector<std::string> keys;
  for (const auto& r : left) keys.push_back(r["idem_key"].AsString());
  EXPECT_EQ(keys, (std::vector<std::string>{"k-ended-boot", "k-other-instance", "k-this-boot"}));
}

}  // namespace
}  // namespace halovarde::testing
