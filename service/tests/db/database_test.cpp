// The database layer on the real engines (SQLite file, or PostgreSQL when
// HALOVARDE_TEST_DATABASE_URL is set): cached statements follow schema changes, and concurrent
// writers all land, each exactly once, whether they write in transactions or one statement at
// a time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/db/database.h"
#include "core/db/writer_queue.h"
#include "support/test_service.h"

namespace halovarde {
namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  testing::TestService svc;
  db::Database& db() { return svc.app().database(); }
};

std::vector<std::string> ColumnsOf(const db::Result& r) { return r.rows.at(0).columns(); }

TEST_F(DatabaseTest, AStatementRunAgainAfterASchemaChangeSeesTheNewSchema) {
  auto conn = db().Acquire();
  conn->ExecScript("CREATE TABLE cache_probe (id INTEGER PRIMARY KEY, name TEXT)");
  conn->Query("INSERT INTO cache_probe (id, name) VALUES (?, ?)", {1, "a"});
  const std::string select_all = "SELECT * FROM cache_probe ORDER BY id";
  EXPECT_EQ(ColumnsOf(conn->Query(select_all)), (std::vector<std::string>{"id", "name"}));

  // A column added by another connection, then by this one.
  {
    auto other = db().Acquire();
    other->ExecScript("ALTER TABLE cache_probe ADD COLUMN flag BOOLEAN");
    other->Query("UPDATE cache_probe SET flag = ?", {true});
  }
  auto widened = conn->Query(select_all);
  EXPECT_EQ(ColumnsOf(widened), (std::vector<std::string>{"id", "name", "flag"}));
  EXPECT_TRUE(std::holds_alternative<bool>(widened.rows[0]["flag"].storage()));

  // The table dropped: the cached statement fails; recreated with other columns, it answers them.
  conn->ExecScript("DROP TABLE cache_probe");
  EXPECT_THROW(conn->Query(select_all), db::DbError);
  conn->ExecScript("CREATE TABLE cache_probe (id INTEGER PRIMARY KEY, label TEXT, amount INTEGER)");
  conn->Query("INSERT INTO cache_probe (id, label, amount) VALUES (?, ?, ?)", {7, "b", 3});
  auto rebuilt = conn->Query(select_all);
  EXPECT_EQ(ColumnsOf(rebuilt), (std::vector<std::string>{"id", "label", "amount"}));
  EXPECT_EQ(rebuilt.rows[0]["amount"].AsInt(), 3);
  conn->ExecScript("DROP TABLE cache_probe");
}

TEST_F(DatabaseTest, CachedStatementsTakeFreshParametersEachTime) {
  auto conn = db().Acquire();
  conn->ExecScript("CREATE TABLE bind_probe (id INTEGER PRIMARY KEY, note TEXT)");
  for (int i = 1; i <= 3; ++i) conn->Query("INSERT INTO bind_probe (id, note) VALUES (?, ?)", {i, "n" + std::to_string(i)});
  // The same text with a null, then a value, then a failing run: no binding leaks into the next.
  const std::string by_note = "SELECT id FROM bind_probe WHERE note = ? OR id = ? ORDER BY id";
  EXPECT_EQ(conn->Query(by_note, {"n2", nullptr}).rows.size(), 1u);
  EXPECT_EQ(conn->Query(by_note, {nullptr, 3}).rows.at(0)[0].AsInt(), 3);
  EXPECT_THROW(conn->Query("INSERT INTO bind_probe (id, note) VALUES (?, ?)", {1, "dup"}), db::DbError);
  EXPECT_EQ(conn->Query("INSERT INTO bind_probe (id, note) VALUES (?, ?)", {4, "n4"}).affected, 1);
  EXPECT_EQ(conn->Query("SELECT count(*) AS n FROM bind_probe").rows[0]["n"].AsInt(), 4);
  conn->ExecScript("DROP TABLE bind_probe");
}

// Read-modify-write in a transaction (a lost update shows as a short count) and single-statement
// writes, 64 threads at once, against the pool the service itself uses.
TEST_F(DatabaseTest, ConcurrentWritersAllLandExactlyOnce) {
  {
    auto conn = db().Acquire();
    conn->ExecScript("CREATE TABLE writer_probe (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)");
    conn->ExecScript("CREATE TABLE writer_log (thread_no INTEGER NOT NULL, step INTEGER NOT NULL)");
    conn->Query("INSERT INTO writer_probe (id, n) VALUES (1, 0)");
  }
  constexpr int kThreads = 64, kSteps = 10;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int step = 0; step < kSteps; ++step) {
        try {
          auto conn = db().Acquire();
          {
            db::Transaction tx(*conn, true);
            // FOR UPDATE keeps PostgreSQL's read-modify-write honest; SQLite has one writer.
            auto sql = db().engine() == db::Engine::kPostgres ? "SELECT n FROM writer_probe WHERE id = 1 FOR UPDATE"
                                                                : "SELECT n FROM writer_probe WHERE id = 1";
            auto n = conn->Query(sql).rows.at(0)["n"].AsInt();
            conn->Query("UPDATE writer_probe SET n = ? WHERE id = 1", {n + 1});
            tx.Commit();
          }
          conn->Query("INSERT INTO writer_log (thread_no, step) VALUES (?, ?)", {t, step});
        } catch (const std::exception& e) {
          ++failures;
          ADD_FAILURE() << e.what();
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  auto conn = db().Acquire();
  EXPECT_EQ(conn->Query("SELECT n FROM writer_probe WHERE id = 1").rows[0]["n"].AsInt(), kThreads * kSteps);
  EXPECT_EQ(conn->Query("SELECT count(DISTINCT thread_no * 100 + step) AS n FROM writer_log").rows[0]["n"].AsInt(),
            kThreads * kSteps);
  conn->ExecScript("DROP TABLE writer_probe; DROP TABLE writer_log");
}

// The queue itself: arrivals are admitted in their order, and a thread that already writes
// through one connection is not made to wait for itself.
TEST(WriterQueueTest, AdmitsWaitingWritersInArrivalOrder) {
  db::WriterQueue queue;
  ASSERT_TRUE(queue.Acquire(std::chrono::seconds(10)));
  EXPECT_FALSE(queue.Acquire(std::chrono::seconds(10)));  // same thread: passes through, not admitted

  constexpr int kWaiters = 8;
  std::mutex mu;
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i) {
    // Each waiter is started only once the one before it waits, so arrival order is known.
    threads.emplace_back([&, i] {
      ASSERT_TRUE(queue.Acquire(std::chrono::minutes(5)));
      {
        std::lock_guard lock(mu);
        order.push_back(i);
      }
      queue.Release();
    });
    while (queue.Waiting() <= static_cast<std::size_t>(i)) std::this_thread::yield();
  }
  queue.Release();
  for (auto& th : threads) th.join();
  std::vector<int> expected(kWaiters);
  for (int i = 0; i < kWaiters; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
}

TEST(WriterQueueTest, AWriterThatRunsOutOfPatienceLeavesTheQueueIntact) {
  db::WriterQueue queue;
  ASSERT_TRUE(queue.Acquire(std::chrono::seconds(10)));
  std::thread impatient([&] { EXPECT_FALSE(queue.Acquire(std::chrono::milliseconds(1))); });
  impatient.join();
  queue.Release();
  // Free again: the one that gave up is not admitted in its absence.
  std::thread next([&] {
    EXPECT_TRUE(queue.Acquire(std::chrono::seconds(10)));
    queue.Release();
  });
  next.join();
}

// Under writes that never pause, with a reader always busy, passive checkpoints alone never
// catch up and SQLite would never start the WAL over: it must stay short all the same. (The
// SQLite driver's own behaviour, so on a SQLite file whatever engine the other tests use.)
TEST(SqliteWalTest, StaysShortUnderWritesThatNeverPause) {
  auto dir = std::filesystem::temp_directory_path() / ("halovarde-wal-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "wal.db";
  {
    auto database = db::OpenDatabase("sqlite:" + file.string(), dir, 4);
    database->Acquire()->ExecScript("CREATE TABLE wal_probe (id INTEGER PRIMARY KEY, note TEXT NOT NULL)");
    std::atomic<bool> writing{true};
    std::thread reader([&] {
      auto conn = database->Acquire();
      while (writing) conn->Query("SELECT count(*) AS n FROM wal_probe");
    });
    // Each commit writes at least one 4 KB frame: a WAL never started over would pass 64 MB.
    constexpr int kCommits = 16000;
    auto conn = database->Acquire();
    for (int i = 0; i < kCommits; ++i) conn->Query("INSERT INTO wal_probe (note) VALUES (?)", {std::string(200, 'w')});
    writing = false;
    reader.join();
    EXPECT_EQ(conn->Query("SELECT count(*) AS n FROM wal_probe").rows[0]["n"].AsInt(), kCommits);
    EXPECT_LT(std::filesystem::file_size(file.string() + "-wal"), 40u << 20);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace halovarde
