// The SQL text the statement builders and the dialect write (run on both engines by
// service/db_statements_test.cpp).
#include "core/db/statements.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/db/dialect.h"

namespace halovarde::db {
namespace {

TEST(Statements, WriteTheColumnListsInOrder) {
  struct Case {
    std::string sql;
    // Zero skips the count check below: InsertSql returns only text and has no values to count.
    std::size_t params;
    const char* expected;
  };
  // Shared base of several rows. Insert(insert) copies it, so a conflict clause added in one row
  // does not reach the next.
  auto insert = Insert("t").Set("id", "x").Set("name", "n").Set("n", 3);
  auto update = Update("t").Set("updated_at", "now").Set("name", "n").Where("id = ?", {"x"}).Where("deleted_at IS NULL");
  // With only the key given, OnConflictUpdate rewrites the other columns that were set; with a
  // second list it rewrites just those.
  const std::vector<Case> cases = {
      {InsertSql("t", {"a"}), 0, "INSERT INTO t (a) VALUES (?)"},
      {InsertSql("t", {"a", "b", "c"}), 0, "INSERT INTO t (a, b, c) VALUES (?, ?, ?)"},
      {insert.Sql(), insert.params().size(), "INSERT INTO t (id, name, n) VALUES (?, ?, ?)"},
      {Insert(insert).OnConflictDoNothing().Sql(), 3, "INSERT INTO t (id, name, n) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"},
      {Insert(insert).OnConflictDoNothing({"id"}).Sql(), 3,
       "INSERT INTO t (id, name, n) VALUES (?, ?, ?) ON CONFLICT (id) DO NOTHING"},
      {Insert(insert).OnConflictUpdate({"id"}).Sql(), 3,
       "INSERT INTO t (id, name, n) VALUES (?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, n = excluded.n"},
      {Insert(insert).OnConflictUpdate({"id", "name"}, {"n"}).Sql(), 3,
       "INSERT INTO t (id, name, n) VALUES (?, ?, ?) ON CONFLICT (id, name) DO UPDATE SET n = excluded.n"},
      // Every column is the key: nothing left to update.
      {Insert("t").Set("id", "x").OnConflictUpdate({"id"}).Sql(), 1, "INSERT INTO t (id) VALUES (?) ON CONFLICT (id) DO NOTHING"},
      {update.Sql(), update.params().size(), "UPDATE t SET updated_at = ?, name = ? WHERE id = ? AND deleted_at IS NULL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sql, c.expected);
    // Each value needs its own placeholder, so the number of '?' in the text must equal the number
    // of values.
    if (c.params) EXPECT_EQ(c.params, static_cast<std::size_t>(std::count(c.sql.begin(), c.sql.end(), '?'))) << c.sql;
  }
  // The SET values come before the conditions'.
  auto params = update.params();
  // The order is "now", "n", "x", as the placeholders stand in the text; swapped values would bind
  // to the wrong columns.
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].AsString(), "now");
  EXPECT_EQ(params[2].AsString(), "x");
}

TEST(Statements, RefuseStatementsThatWouldMisfire) {
  EXPECT_THROW(Insert("t").Sql(), std::logic_error);
  // A condition without any Set leaves nothing to write, which is refused as well.
  EXPECT_THROW(Update("t").Where("id = ?", {"x"}).Sql(), std::logic_error);
  EXPECT_THROW(Update("t").Set("a", 1).Sql(), std::logic_error);  // every row
  // Thrown by OnConflictUpdate itself, before any SQL is asked for.
  EXPECT_THROW(Insert("t").Set("a", 1).OnConflictUpdate({}), std::logic_error);
  // empty() looks at the set columns and not the conditions, so a caller can skip an update that
  // would throw.
  EXPECT_TRUE(Update("t").Where("id = ?", {"x"}).empty());
}

// SQLite has no row lock clause, so its suffixes are empty. Those for PostgreSQL begin with a
// space and can be appended directly to a SELECT.
TEST(Dialect, BranchesOnTheEngine) {
  struct Case {
    Engine engine;
    const char* name;
    const char* lock;
    const char* skip_locked;
  };
  for (const auto& c : {Case{Engine::kSqlite, "sqlite", "", ""},
                        Case{Engine::kPostgres, "postgresql", " FOR UPDATE", " FOR UPDATE SKIP LOCKED"}}) {
    EXPECT_EQ(EngineName(c.engine), c.name);
    EXPECT_EQ(RowLock(c.engine), c.lock) << c.name;
    EXPECT_EQ(RowLockSkipLocked(c.engine), c.skip_locked) << c.name;
  }
}

}  // namespace
}  // namespace halovarde::db
