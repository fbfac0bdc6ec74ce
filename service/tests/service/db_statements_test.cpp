// The statement builders and the dialect on the real database (SQLite, or PostgreSQL under
// HALOVARDE_TEST_DATABASE_URL): values round-trip, upserts keep or replace, updates touch only
// the rows their conditions select, row locks and table probes work on either engine.
#include <gtest/gtest.h>

#include "core/db/dialect.h"
#include "core/db/statements.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {

// Exercises the Insert and Update builders, the table probe and the row locks on a scratch table
// in the service's own database. SetUp creates the table, each test writes through the builders on
// one pooled connection, and Read and Count check the result with handwritten SQL. The case tables
// run in order on the same rows, so each case starts from what the previous ones left.
class DbStatements : public ::testing::Test {
 protected:
  TestService svc;
  // Declared after svc so that it is destroyed first and goes back to the pool while the database
  // still exists.
  db::PooledConnection conn = svc.app().database().Acquire();

  void SetUp() override {
    conn->ExecScript(
        "CREATE TABLE probe_rows (id TEXT PRIMARY KEY, name TEXT, n BIGINT, ratio DOUBLE PRECISION, flag BOOLEAN, "
        "note TEXT)");
  }

  // Expects exactly one row. With none, the failed expectation names the id and at(0) then throws
  // instead of reading past the end.
  db::Row Read(const std::string& id) {
    auto rows = conn->Query("SELECT id, name, n, ratio, flag, note FROM probe_rows WHERE id = ?", {id});
    EXPECT_EQ(rows.rows.size(), 1u) << id;
    return rows.rows.at(0);
  }
  std::int64_t Count() { return conn->Query("SELECT COUNT(*) AS c FROM probe_rows").rows[0]["c"].AsInt(); }
};

TEST_F(DbStatements, InsertAndUpdateWriteWhatTheySet) {
  // The quote, the semicolon and the comment marker would break the statement if the value were
  // pasted into the SQL text. It must come back unchanged as a bound value.
  const std::string awkward = "l'Écluse « 7 » ; DROP TABLE probe_rows; --";
  db::Insert("probe_rows").Set("id", "a").Set("name", awkward).Set("n", 7).Set("ratio", 2.5).Set("flag", true)
      .Set("note", nullptr).Run(*conn);
  db::Insert("probe_rows").Set("id", "b").Set("name", "other").Set("flag", false).Run(*conn);
  auto a = Read("a");
  EXPECT_EQ(a["name"].AsString(), awkward);
  EXPECT_EQ(a["n"].AsInt(), 7);
  EXPECT_DOUBLE_EQ(a["ratio"].AsDouble(), 2.5);
  EXPECT_TRUE(a["flag"].AsBool());
  EXPECT_TRUE(a["note"].IsNull());

  struct Case {
    db::Update update;
    std::int64_t affected;
    const char* id;
    const char* name;
  };
  // The second case selects nothing because its two Where conditions must both hold and the flag
  // of "a" is true. The last one matches no id, so "a" keeps the name "both" from the case before.
  std::vector<Case> cases = {
      {db::Update("probe_rows").Set("name", "renamed").Where("id = ?", {"a"}), 1, "a", "renamed"},
      {db::Update("probe_rows").Set("name", "none").Where("id = ?", {"a"}).Where("flag = ?", {false}), 0, "a", "renamed"},
      {db::Update("probe_rows").Set("name", "b2").Set("note", "x").Where("flag = ?", {false}), 1, "b", "b2"},
      {db::Update("probe_rows").Set("name", "both").Where("id IN (?, ?)", {"a", "b"}), 2, "b", "both"},
      {db::Update("probe_rows").Set("name", "ghost").Where("id = ?", {"zz"}), 0, "a", "both"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.update.Run(*conn).affected, c.affected) << c.update.Sql();
    EXPECT_EQ(Read(c.id)["name"].AsString(), c.name) << c.update.Sql();
  }
  // The fourth case set only the name, so the note written by the third must still be there.
  EXPECT_EQ(Read("b")["note"].AsString(), "x");
  EXPECT_EQ(Count(), 2);
}

TEST_F(DbStatements, UpsertsKeepOrReplaceTheTakenRow) {
  db::Insert("probe_rows").Set("id", "k").Set("name", "first").Set("n", 1).Run(*conn);
  struct Case {
    db::Insert insert;
    const char* name;
    std::int64_t n;
  };
  // Starting from ("first", 1), the two DoNothing forms change nothing. The third case lists only
  // n, giving ("first", 3). The fourth lists no columns, so both set values replace the old ones,
  // giving ("third", 4).
  std::vector<Case> cases = {
      {db::Insert("probe_rows").Set("id", "k").Set("name", "kept?").Set("n", 2).OnConflictDoNothing({"id"}), "first", 1},
      {db::Insert("probe_rows").Set("id", "k").Set("name", "kept?").Set("n", 2).OnConflictDoNothing(), "first", 1},
      {db::Insert("probe_rows").Set("id", "k").Set("name", "second").Set("n", 3).OnConflictUpdate({"id"}, {"n"}), "first", 3},
      {db::Insert("probe_rows").Set("id", "k").Set("name", "third").Set("n", 4).OnConflictUpdate({"id"}), "third", 4},
  };
  for (auto& c : cases) {
    c.insert.Run(*conn);
    auto row = Read("k");
    EXPECT_EQ(row["name"].AsString(), c.name) << c.insert.Sql();
    EXPECT_EQ(row["n"].AsInt(), c.n) << c.insert.Sql();
  }
  EXPECT_EQ(Count(), 1);
  // Without an upsert clause a taken key is a unique violation, as before.
  try {
    db::Insert("probe_rows").Set("id", "k").Run(*conn);
    FAIL() << "duplicate accepted";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.unique_violation()) << e.what();
  }
}

TEST_F(DbStatements, TableProbesAndRowLocksRunOnEitherEngine) {
  EXPECT_TRUE(db::TableExists(*conn, "probe_rows"));
  // This table comes from the service's schema, not from SetUp.
  EXPECT_TRUE(db::TableExists(*conn, "boats"));
  EXPECT_FALSE(db::TableExists(*conn, "no_such_table"));
  EXPECT_EQ(conn->engine() == db::Engine::kPostgres, svc.on_postgres());

  db::Insert("probe_rows").Set("id", "r1").Set("n", 1).Run(*conn);
  db::Insert("probe_rows").Set("id", "r2").Set("n", 2).Run(*conn);
  // Row locks last until their transaction ends, so it stays open through all the checks below.
  db::Transaction tx(*conn, true);
  db::LockRow(*conn, "probe_rows", "r1");
  db::LockRow(*conn, "probe_rows", "missing");  // locks nothing, fails nothing
  // The lock clause goes after LIMIT, where PostgreSQL accepts it. Ordering by n makes r1 the
  // first choice and r2 the next.
  std::string pick = "SELECT id FROM probe_rows ORDER BY n LIMIT 1" + std::string(db::RowLockSkipLocked(conn->engine()));
  EXPECT_EQ(conn->Query(pick).rows.at(0)["id"].AsString(), "r1");  // a transaction passes over none of its own rows
  // Runs on PostgreSQL alone: SQLite locks the whole database for a writer, so a second session
  // has no row to pass over.
  if (svc.on_postgres()) {
    // Another session passes over the row the first one locked and takes the next.
    auto other = svc.app().database().Acquire();
    db::Transaction other_tx(*other, true);
    EXPECT_EQ(other->Query(pick).rows.at(0)["id"].AsString(), "r2");
  } else {
    EXPECT_TRUE(db::RowLock(conn->engine()).empty());
  }
  tx.Commit();
}

}  // namespace
}  // namespace halovarde::testing
