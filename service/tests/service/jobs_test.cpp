// The job runner on the real database: back-off and give-up, leases taken over after a crash,
// several instances sharing the queue, schedules firing once per interval.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/jobs/job_runner.h"
#include "support/test_service.h"

namespace halovarde::testing {
namespace {
using namespace std::chrono_literals;

// Runs job runners against the fixture's database and checks the rows they leave in jobs and
// job_schedules. Tests queue work with Add, then drive a runner step by step with RunOnce or
// RunDue, or in the background with Start and Stop. Instead of waiting for back-offs, leases or
// intervals, they move the stored times to the year 2000. Two runners on separate database handles
// stand for two instances of the service.
class Jobs : public ::testing::Test {
 protected:
  // With no workers in the service itself, queued jobs are left for the runners that the tests
  // create.
  TestService svc{{.adjust_settings = [](Settings& s) { s.job_workers = 0; }}};
  // Initialised through a member function that reads svc, so it has to be declared after it.
  std::shared_ptr<db::Database> db = SharedDatabase();

  // The fixture's database as a shared pointer (the runner keeps one).
  std::shared_ptr<db::Database> SharedDatabase() {
    // Points at the data the service already uses, so each call opens another handle on the same
    // tables and not a fresh database.
    std::string url = svc.on_postgres() ? svc.database_url() : "sqlite:" + (svc.data_dir() / "halovarde.db").string();
    return db::OpenDatabase(url, svc.data_dir(), 6);
  }
  db::Row Job(const std::string& id) {
    auto conn = db->Acquire();
    return conn->Query("SELECT * FROM jobs WHERE id = ?", {id}).rows.at(0);
  }
  void MakeDue(const std::string& id) {
    auto conn = db->Acquire();
    conn->Query("UPDATE jobs SET run_at = '2000-01-01T00:00:00.000Z' WHERE id = ?", {id});
  }
  // Gives back the id of the new job, or an empty string when its unique key is already taken.
  std::string Add(jobs::NewJob job) {
    auto conn = db->Acquire();
    return jobs::Enqueue(*conn, job);
  }
  // Negative for a time in the past. The parsed value is used unchecked, so the text must be a
  // valid timestamp.
  static double SecondsUntil(const std::string& iso) {
    auto t = ParseIso(iso);
    return std::chrono::duration<double>(*t - std::chrono::system_clock::now()).count();
  }
};

TEST_F(Jobs, FailuresAreRetriedAfterTheBackOffThenSucceed) {
  jobs::JobRunner runner(db);
  int calls = 0;
  // Attempts count from 1. The first fails and waits 30 s, the second fails and waits 120 s, and
  // the third succeeds.
  runner.Register({.kind = "test.flaky",
                   .run = [&](const jobs::Job& job, db::Database&) {
                     ++calls;
                     EXPECT_EQ(job.attempt, calls);
                     EXPECT_EQ(job.payload, "{\"n\":1}");
                     if (calls < 3) throw std::runtime_error("passerelle indisponible");
                   },
                   .backoff = {30s, 120s}});
  std::string id = Add({.kind = "test.flaky", .payload = "{\"n\":1}"});
  EXPECT_TRUE(runner.RunOnce());
  auto row = Job(id);
  EXPECT_EQ(row["state"].AsString(), "queued");
  EXPECT_EQ(row["last_error"].AsString(), "passerelle indisponible");
  // The margin of 3 s allows for the time between scheduling the retry and reading it back.
  EXPECT_NEAR(SecondsUntil(row["run_at"].AsString()), 30, 3);
  EXPECT_FALSE(runner.RunOnce());  // not due yet

  MakeDue(id);
  EXPECT_TRUE(runner.RunOnce());
  EXPECT_NEAR(SecondsUntil(Job(id)["run_at"].AsString()), 120, 3);
  MakeDue(id);
  EXPECT_TRUE(runner.RunOnce());
  row = Job(id);
  EXPECT_EQ(row["state"].AsString(), "done");
  EXPECT_EQ(row["attempts"].AsInt(), 3);
  // Success clears the error left by the earlier failures, while the attempt count keeps them.
  EXPECT_TRUE(row["last_error"].IsNull());
}

TEST_F(Jobs, SpentAttemptsAndPermanentFailuresAbandonTheJobOnce) {
  jobs::JobRunner runner(db);
  std::vector<std::string> abandoned;
  runner.Register({.kind = "test.broken",
                   .run = [](const jobs::Job& job, db::Database&) {
                     // A Permanent error gives the job up on its first attempt, however many are
                     // left.
                     if (job.payload == "permanent") throw jobs::Permanent("adresse refusée");
                     throw std::runtime_error("erreur 500");
                   },
                   .backoff = {1s},
                   .max_attempts = 2,
                   .on_abandon = [&](const jobs::Job& job, const std::string& error, db::Database&) {
                     abandoned.push_back(job.payload + ": " + error);
                   }});
  std::string retried = Add({.kind = "test.broken", .payload = "retried"});
  std::string permanent = Add({.kind = "test.broken", .payload = "permanent"});
  // This pass runs both jobs: "permanent" is abandoned at once, and "retried" goes back to the
  // queue with one attempt spent.
  runner.RunDue();
  MakeDue(retried);
  runner.RunDue();
  MakeDue(retried);
  // The job was made due again, yet nothing runs: being abandoned counts for more than a run time
  // in the past.
  EXPECT_EQ(runner.RunDue(), 0);
  EXPECT_EQ(Job(retried)["state"].AsString(), "abandoned");
  EXPECT_EQ(Job(retried)["attempts"].AsInt(), 2);
  EXPECT_EQ(Job(permanent)["state"].AsString(), "abandoned");
  EXPECT_EQ(Job(permanent)["attempts"].AsInt(), 1);
  // Sorted because the order of the two abandonments is not part of the check. Two entries mean
  // that the callback ran once for each job.
  std::sort(abandoned.begin(), abandoned.end());
  EXPECT_EQ(abandoned, (std::vector<std::string>{"permanent: adresse refusée", "retried: erreur 500"}));
}

TEST_F(Jobs, AJobOfACrashedInstanceIsTakenOverWhenItsLeaseExpires) {
  std::string id = Add({.kind = "test.work"});
  {
    auto conn = db->Acquire();
    // Claimed by an instance that then died: its lease runs out in the future, then in the past.
    conn->Query("UPDATE jobs SET state = 'running', locked_by = 'dead', attempts = 1, locked_until = ? WHERE id = ?",
                {FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() + 1h)), id});
  }
  jobs::JobRunner runner(db);
  int runs = 0;
  runner.Register({.kind = "test.work", .run = [&](const jobs::Job& job, db::Database&) {
                     ++runs;
                     // The attempt of the dead instance counts as the first, so a job that keeps
                     // killing its runner still uses up its attempts.
                     EXPECT_EQ(job.attempt, 2);
                   }});
  // The lease has an hour left, so the job still belongs to the other instance.
  EXPECT_FALSE(runner.RunOnce());
  {
    auto conn = db->Acquire();
    conn->Query("UPDATE jobs SET locked_until = '2000-01-01T00:00:00.000Z' WHERE id = ?", {id});
  }
  EXPECT_TRUE(runner.RunOnce());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Job(id)["state"].AsString(), "done");
}

TEST_F(Jobs, TwoInstancesRunEveryJobExactlyOnce) {
  constexpr int kJobs = 60;
  std::mutex mu;
  std::map<std::string, int> runs;
  // Each runner gets its own JobKind, but both handlers count into the same map.
  auto make_kind = [&] {
    return jobs::JobKind{.kind = "test.count", .run = [&](const jobs::Job& job, db::Database&) {
                           // Keeps each job running for a moment so that the workers of both
                           // runners overlap.
                           std::this_thread::sleep_for(2ms);
                           // Up to six workers, three from each runner, write to the map.
                           std::lock_guard lock(mu);
                           ++runs[job.payload];
                         }};
  };
  for (int i = 0; i < kJobs; ++i) Add({.kind = "test.count", .payload = std::to_string(i)});
  // Each instance has its own connections, as separate processes would.
  auto other_db = SharedDatabase();
  jobs::JobRunner a(db), b(other_db);
  a.Register(make_kind());
  b.Register(make_kind());
  a.Start(3, 20ms);
  b.Start(3, 20ms);
  auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    auto conn = db->Acquire();
    if (conn->Query("SELECT COUNT(*) FROM jobs WHERE state = 'done'").rows[0][0].AsInt() == kJobs) break;
    // Bounds the wait, so a job that is never finished fails the test instead of hanging it.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "jobs did not finish";
    std::this_thread::sleep_for(20ms);
  }
  // Both runners are stopped before the map is read below without the lock.
  a.Stop();
  b.Stop();
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kJobs));
  for (const auto& [payload, n] : runs) EXPECT_EQ(n, 1) << payload;
}

TEST_F(Jobs, AScheduleFiresOncePerIntervalAcrossInstances) {
  std::atomic<int> ticks{0};
  auto other_db = SharedDatabase();
  jobs::JobRunner a(db), b(other_db);
  // Both instances declare the schedule under the same name, which is how they come to share one
  // row in job_schedules.
  for (auto* r : {&a, &b}) {
    r->Register({.kind = "test.tick", .run = [&](const jobs::Job&, db::Database&) { ++ticks; }});
    r->Every("expiry-alerts", "test.tick", 1h);
  }
  // The first pass fires the schedule at once and moves its next run an hour ahead, so the two
  // passes after it find nothing due.
  a.RunDue();
  b.RunDue();
  a.RunDue();
  EXPECT_EQ(ticks, 1);
  {
    auto conn = db->Acquire();
    auto next = conn->Query("SELECT next_run_at FROM job_schedules WHERE name = 'expiry-alerts'").rows[0][0].AsString();
    EXPECT_NEAR(SecondsUntil(next), 3600, 5);
    conn->Query("UPDATE job_schedules SET next_run_at = '2000-01-01T00:00:00.000Z'");
  }
  // Now the other instance fires the overdue schedule, and the pass after it must not fire it
  // again: two ticks in all.
  b.RunDue();
  a.RunDue();
  EXPECT_EQ(ticks, 2);
}

TEST_F(Jobs, KindsAndSchedulesAddedWhileRunningAreServed) {
  jobs::JobRunner runner(db);
  std::atomic<int> ticks{0};
  // Started before anything is registered, so the workers have to pick up the kind and the
  // schedule while already running.
  runner.Start(2, 10ms);
  runner.Register({.kind = "test.late", .run = [&](const jobs::Job&, db::Database&) { ++ticks; }});
  runner.Every("late-schedule", "test.late", 1h);
  Add({.kind = "test.late"});
  runner.Wake();
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ticks < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  runner.Stop();
  EXPECT_EQ(ticks, 2);  // the queued job and the schedule's first run
}

TEST_F(Jobs, AUniqueKeyAddsOneJob) {
  EXPECT_FALSE(Add({.kind = "test.once", .unique_key = "certificate:42:expiry"}).empty());
  // A taken key is not an error: nothing is added and the returned id is empty.
  EXPECT_TRUE(Add({.kind = "test.once", .unique_key = "certificate:42:expiry"}).empty());
  auto conn = db->Acquire();
  EXPECT_EQ(conn->Query("SELECT COUNT(*) FROM jobs WHERE kind = 'test.once'").rows[0][0].AsInt(), 1);
}

}  // namespace
}  // namespace halovarde::testing
