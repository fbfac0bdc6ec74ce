// A write cut by a crash of the service (the real binary, killed with SIGKILL while the write
// runs) leaves no claim of its key, is replayed at once when the service starts again on the
// same data, and is applied once.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <thread>

#include "support/auth_fixture.h"
#include "support/service_process.h"

namespace halovarde::testing {
namespace {
namespace json = boost::json;

// Holds every insert of a partner inside its transaction until released: the killed write is
// then certainly in the middle of its work.
class PartnerInsertStall {
 public:
  explicit PartnerInsertStall(AuthService& env) : env_(env) {
    env_.WithDb([&](db::Connection& c) {
      if (env_.svc().on_postgres()) {
        c.ExecScript(
            "CREATE TABLE test_stall (on_hold BOOLEAN);"
            "INSERT INTO test_stall VALUES (TRUE);"
            "CREATE FUNCTION test_stall_insert() RETURNS trigger AS $$ BEGIN "
            "WHILE EXISTS (SELECT 1 FROM test_stall) LOOP PERFORM pg_sleep(0.05); END LOOP; RETURN NEW; "
            "END $$ LANGUAGE plpgsql;"
            "CREATE TRIGGER test_stall_partner BEFORE INSERT ON partners FOR EACH ROW "
            "EXECUTE FUNCTION test_stall_insert();");
      } else {
        // SQLite has no sleep: a cross join far too large to finish stands in for one.
        c.ExecScript(
            "CREATE TABLE test_stall (n INTEGER);"
            "INSERT INTO test_stall WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000) "
            "SELECT x FROM c;"
            "CREATE TRIGGER test_stall_partner BEFORE INSERT ON partners BEGIN "
            "SELECT count(*) FROM test_stall a, test_stall b, test_stall c; END;");
      }
    });
  }

  // Call once the process holding the stalled write has ended.
  void Release() {
    env_.WithDb([&](db::Connection& c) {
      if (env_.svc().on_postgres()) {
        c.ExecScript("DELETE FROM test_stall");
      } else {
        c.ExecScript("DROP TRIGGER test_stall_partner; DROP TABLE test_stall;");
      }
    });
  }

 private:
  AuthService& env_;
};

std::string ClaimState(AuthService& env, const std::string& key) {
  std::string state;
  env.WithDb([&](db::Connection& c) {
    auto rows = c.Query("SELECT state FROM idempotency_keys WHERE idem_key = ?", {key}).rows;
    if (!rows.empty()) state = rows[0]["state"].AsString();
  });
  return state;
}

// Whether a write of the service is stalled in its transaction now.
bool WriteInProgress(AuthService& env) {
  if (env.svc().on_postgres()) {
    std::int64_t n = 0;
    env.WithDb([&](db::Connection& c) {
      n = c.Query("SELECT COUNT(*) AS n FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND state = 'active' "
                  "AND query LIKE '%INSERT INTO partners%'")
              .rows[0]["n"]
              .AsInt();
    });
    return n > 0;
  }
  // A connection of its own, not waiting: the write lock is taken only while the write runs.
  auto probe = db::OpenSqlite(env.svc().data_dir() / "halovarde.db");
  probe->Query("PRAGMA busy_timeout = 0");
  try {
    probe->Begin(true);
  } catch (const db::DbError&) {
    return true;
  }
  probe->Rollback();
  return false;
}

std::int64_t PartnersNamed(AuthService& env, const std::string& name) {
  std::int64_t n = 0;
  env.WithDb([&](db::Connection& c) {
    n = c.Query("SELECT COUNT(*) AS n FROM partners WHERE name = ?", {name}).rows[0]["n"].AsInt();
  });
  return n;
}

TEST(IdempotencyAfterCrash, AKilledWriteIsReplayedAtOnceAfterRestartAndAppliedOnce) {
  AuthService env;
  auto member = env.AddMember("org_admin");
  auto tokens = env.SignIn(member);
  // The child processes serve from here on; the fixture's own server stops.
  env.svc().app().Stop();
  PartnerInsertStall stall(env);

  const std::string key = "3b0d8c1e-5a55-4c1e-9d00-00000000c0de";
  const json::object body{{"partner_type", "shipper"}, {"name", "Écrit une seule fois"}};
  Headers headers{{"Authorization", "Bearer " + tokens.access}, {"Idempotency-Key", key}};

  {
    ServiceProcess first(env.svc().data_dir(), env.svc().database_url());
    std::thread cut([&, port = first.port()] {
      try {
        HttpClient(port).PostJson("/api/partners", body, headers);
      } catch (const std::exception&) {
        // The connection dies with the service.
      }
    });
    // Bounded so a service that never takes the write cannot hang the test.
    bool stalled = false;
    for (int i = 0; i < 3000 && !(stalled = WriteInProgress(env)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    first.Kill();
    cut.join();
    ASSERT_TRUE(stalled) << first.Log();
  }
  stall.Release();
  // The claim was part of the killed transaction: nothing of the attempt is left.
  EXPECT_EQ(ClaimState(env, key), "");
  EXPECT_EQ(PartnersNamed(env, "Écrit une seule fois"), 0);

  ServiceProcess second(env.svc().data_dir(), env.svc().database_url());
  auto replay = HttpClient(second.port()).PostJson("/api/partners", body, headers);
  EXPECT_EQ(replay.status, 201) << replay.body;
  EXPECT_EQ(PartnersNamed(env, "Écrit une seule fois"), 1);
  // Sent again, the answer is the one recorded, and nothing more is written.
  auto again = HttpClient(second.port()).PostJson("/api/partners", body, headers);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.Header("idempotent-replayed"), "true");
  EXPECT_EQ(again.body, replay.body);
  EXPECT_EQ(PartnersNamed(env, "Écrit une seule fois"), 1);
}

}  // namespace
}  // namespace halovarde::testing
