/*
 * Turns rows of the jobs table into handler calls. A pass of RunOnce enqueues due schedules,
 * purges old rows and claims one due job under a lease, then gives its connection back while the
 * handler runs. The outcome is written on a new connection: done, queued again with a delay, or
 * abandoned. Worker threads repeat such passes and sleep when nothing is due. One mutex guards the
 * registry of kinds and schedules, another the stop flag and the wake counter.
 */
#include "core/jobs/job_runner.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/db/dialect.h"
#include "core/ids.h"

namespace halovarde::jobs {
namespace {

// Negative durations are used too: Purge passes them to get a cutoff in the past.
std::string IsoIn(std::chrono::milliseconds d) {
  return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) + d);
}

struct Schedule {
  std::string name, kind, payload;
  std::chrono::seconds interval;
  bool seeded = false;  // its row exists in job_schedules
};

}  // namespace

std::string Enqueue(db::Connection& conn, const NewJob& job) {
  std::string id = NewUuid(), now = NowIso();
  try {
    // An empty unique_key is stored as NULL, and NULLs do not collide under a unique constraint,
    // so jobs without a key are not limited.
    conn.Query(
        "INSERT INTO jobs (id, kind, organization_id, payload, state, attempts, max_attempts, run_at, "
        "unique_key, created_at, updated_at) VALUES (?, ?, ?, ?, 'queued', 0, ?, ?, ?, ?, ?)",
        {id, job.kind, job.organization_id.empty() ? db::Value() : db::Value(job.organization_id), job.payload,
         job.max_attempts, IsoIn(job.delay), job.unique_key.empty() ? db::Value() : db::Value(job.unique_key), now,
         now});
  } catch (const db::DbError& e) {
    // Only a job that carries a key treats the violation as a duplicate; other database errors
    // reach the caller.
    if (e.unique_violation() && !job.unique_key.empty()) return "";
    throw;
  }
  return id;
}

struct JobRunner::Impl {
  std::shared_ptr<db::Database> database;
  std::string instance_id = NewUuid();
  // Kinds and schedules may be added while workers run.
  std::mutex registry_mu;
  // Shared pointers let a running job keep its kind while Register puts a new one under the same
  // name.
  std::map<std::string, std::shared_ptr<const JobKind>> kinds;
  std::vector<Schedule> schedules;
  std::chrono::seconds max_lease{60};

  std::shared_ptr<const JobKind> Kind(const std::string& name) {
    std::lock_guard lock(registry_mu);
    auto it = kinds.find(name);
    return it == kinds.end() ? nullptr : it->second;
  }

  std::mutex mu;
  std::condition_variable cv;
  bool stopping = false;
  std::uint64_t wakes = 0;
  std::vector<std::thread> threads;
  std::chrono::steady_clock::time_point next_purge{};

  // The instance whose UPDATE moves next_run_at forward enqueues the run, in the same transaction.
  void EnqueueDueSchedules(db::Connection& conn) {
    std::vector<Schedule> due;
    {
      // Copied so that the registry lock is not held during the queries below.
      std::lock_guard lock(registry_mu);
      due = schedules;
    }
    for (auto& s : due) {
      // A new row is due at once, so a schedule's first run comes in this same pass. A row that
      // already exists keeps its next_run_at, so a restart does not trigger an extra run.
      if (!s.seeded) {
        conn.Query(
            "INSERT INTO job_schedules (name, kind, interval_seconds, next_run_at) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (name) DO NOTHING",
            {s.name, s.kind, static_cast<std::int64_t>(s.interval.count()), NowIso()});
        // The loop works on copies, so the flag has to be set on the shared entry, found again by
        // name.
        std::lock_guard lock(registry_mu);
        for (auto& mine : schedules)
          if (mine.name == s.name) mine.seeded = true;
      }
      std::string now = NowIso();
      db::Transaction tx(conn, true);
      // The next run counts from now, not from the time that was missed: an hourly schedule due at
      // 02:00 and first seen at 05:30 runs once and is next due at 06:30.
      auto moved = conn.Query(
          "UPDATE job_schedules SET next_run_at = ?, last_run_at = ? WHERE name = ? AND next_run_at <= ?",
          {IsoIn(s.interval), now, s.name, now});
      if (moved.affected == 1) Enqueue(conn, {.kind = s.kind, .payload = s.payload});
      tx.Commit();
    }
  }

  std::optional<Job> Claim(db::Connection& conn) {
    std::string now = NowIso();
    std::string in;
    db::Params params;
    {
      std::lock_guard lock(registry_mu);
      // With no kinds the IN list below would be empty, and there would be nothing this runner
      // could handle.
      if (kinds.empty()) return std::nullopt;
      // The kind is not known until the row is claimed, so the lease is the longest one
      // registered. It is not renewed during the run, so a handler that outlasts it can see its
      // job claimed again.
      params = {instance_id, IsoIn(max_lease), now};
      for (const auto& [name, _] : kinds) {
        in += in.empty() ? "?" : ", ?";
        params.emplace_back(name);
      }
    }
    // The second half picks up jobs whose worker died or overran its lease.
    const char* due = "((state = 'queued' AND run_at <= ?) OR (state = 'running' AND locked_until < ?))";
    // The condition appears twice in the statement with two times each. With two kinds the
    // parameters are instance, lease end, now, two names and four times: nine values for nine
    // placeholders, in that order.
    params.insert(params.end(), {now, now, now, now});
    // The outer condition is re-checked against the row as it is when the UPDATE gets it, so two
    // instances that picked the same candidate cannot both claim it.
    std::string sql = std::string("UPDATE jobs SET state = 'running', locked_by = ?, locked_until = ?, ") +
                      "attempts = attempts + 1, updated_at = ? WHERE id = (SELECT id FROM jobs WHERE kind IN (" + in +
                      ") AND " + due + " ORDER BY run_at LIMIT 1" + std::string(db::RowLockSkipLocked(conn.engine())) + ") AND " +
                      due + " RETURNING id, kind, organization_id, payload, attempts, max_attempts";
    // Attempts are counted at the claim, not at the end, so a run cut off by a crash is counted
    // too.
    auto result = conn.Query(sql, params);
    if (result.rows.empty()) return std::nullopt;
    const auto& row = result.rows[0];
    Job job{row["id"].AsString(), row["kind"].AsString(), row["organization_id"].AsString(), row["payload"].AsString(),
            static_cast<int>(row["attempts"].AsInt()), static_cast<int>(row["max_attempts"].AsInt())};
    // The row keeps its 0; the limit is looked up at each claim. The lookup finds the kind because
    // only registered names are claimed and kinds are not removed.
    if (job.max_attempts <= 0) job.max_attempts = Kind(job.kind)->max_attempts;
    return job;
  }

  void Finish(db::Connection& conn, const Job& job) {
    std::string now = NowIso();
    // The locked_by condition makes this a no-op when another instance has taken the job over in
    // the meantime.
    conn.Query(
        "UPDATE jobs SET state = 'done', locked_by = NULL, locked_until = NULL, last_error = NULL, "
        "updated_at = ?, finished_at = ? WHERE id = ? AND locked_by = ? AND state = 'running'",
        {now, now, job.id, instance_id});
  }

  void Fail(db::Connection& conn, const Job& job, const JobKind& kind, const std::string& error, bool permanent) {
    std::string now = NowIso();
    std::string text = error.substr(0, 1000);
    if (permanent || job.attempt >= job.max_attempts) {
      auto r = conn.Query(
          "UPDATE jobs SET state = 'abandoned', locked_by = NULL, locked_until = NULL, last_error = ?, "
          "updated_at = ?, finished_at = ? WHERE id = ? AND locked_by = ? AND state = 'running'",
          {text, now, now, job.id, instance_id});
      spdlog::warn("job {} {} abandoned after {} attempt(s): {}", job.kind, job.id, job.attempt, text);
      // The hook runs only if this update abandoned the row, so an instance that has lost the job
      // does not call it.
      if (r.affected == 1 && kind.on_abandon) {
        // The row is already abandoned at this point, so a failing hook is logged and not retried.
        try {
          kind.on_abandon(job, text, *database);
        } catch (const std::exception& e) {
          spdlog::error("job {} {}: abandon hook failed: {}", job.kind, job.id, e.what());
        }
      }
      return;
    }
    const auto& backoff = kind.backoff;
    // Attempts start at 1, so the index cannot go below zero. With the default list, attempt 2
    // waits 2 minutes, and attempt 7 of a job that allows more would use the last entry, 1 hour.
    auto delay = backoff.empty() ? std::chrono::seconds(60)
                                 : backoff[std::min<std::size_t>(job.attempt - 1, backoff.size() - 1)];
    conn.Query(
        "UPDATE jobs SET state = 'queued', locked_by = NULL, locked_until = NULL, last_error = ?, run_at = ?, "
        "updated_at = ? WHERE id = ? AND locked_by = ? AND state = 'running'",
        {text, IsoIn(delay), now, job.id, instance_id});
    spdlog::info("job {} {} attempt {} failed, retry in {} s: {}", job.kind, job.id, job.attempt, delay.count(), text);
  }

  void Purge(db::Connection& conn) {
    auto now = std::chrono::steady_clock::now();
    if (now < next_purge) return;
    next_purge = now + std::chrono::hours(1);
    // Deleting a row also frees its unique_key: a key can be used again once its job has been done
    // for 7 days, or abandoned for 60, and a purge has run.
    conn.Query("DELETE FROM jobs WHERE state = 'done' AND finished_at < ?", {IsoIn(-std::chrono::hours(24 * 7))});
    conn.Query("DELETE FROM jobs WHERE state = 'abandoned' AND finished_at < ?", {IsoIn(-std::chrono::hours(24 * 60))});
  }

  bool RunOnce() {
    std::optional<Job> job;
    {
      // The connection goes back before the handler starts, so a long job does not hold one that
      // it is not using.
      auto conn = database->Acquire();
      EnqueueDueSchedules(*conn);
      Purge(*conn);
      job = Claim(*conn);
    }
    if (!job) return false;
    auto kind_ptr = Kind(job->kind);
    const JobKind& kind = *kind_ptr;
    std::string error;
    bool permanent = false;
    // Reached when the last permitted run never reported back: with a limit of 5, the lapsed fifth
    // claim is claimed again as attempt 6 and is abandoned without running the handler.
    if (job->attempt > job->max_attempts) {
      error = "attempts spent (the last one did not finish)";
      permanent = true;
    } else {
      // Permanent is itself a std::exception, so its handler has to come first.
      try {
        kind.run(*job, *database);
      } catch (const Permanent& e) {
        error = e.what();
        permanent = true;
      } catch (const std::exception& e) {
        error = e.what();
        // An empty text would count as success below, so a failure without a message gets one.
        if (error.empty()) error = "failed";
      }
    }
    auto conn = database->Acquire();
    if (error.empty()) Finish(*conn, *job);
    else Fail(*conn, *job, kind, error, permanent);
    // A failed job counts as work done too, so the caller goes on to look for the next one.
    return true;
  }

  void Loop(std::chrono::milliseconds poll) {
    for (;;) {
      bool ran = false;
      try {
        // An error, such as a lost database, is logged and must not end the thread. It leaves ran
        // false, so the worker pauses before it tries again.
        ran = RunOnce();
      } catch (const std::exception& e) {
        spdlog::error("job runner: {}", e.what());
      }
      std::unique_lock lock(mu);
      if (stopping) return;
      // After a job the worker looks for the next one at once and sleeps only when nothing was
      // due.
      if (ran) continue;
      std::uint64_t seen = wakes;
      // A counter rather than a flag lets one Wake release every waiting worker, with nothing to
      // reset; spurious wake-ups change nothing and are ignored.
      cv.wait_for(lock, poll, [&] { return stopping || wakes != seen; });
      if (stopping) return;
    }
  }
};

JobRunner::JobRunner(std::shared_ptr<db::Database> database) : impl_(std::make_unique<Impl>()) {
  impl_->database = std::move(database);
}

// The threads use impl_, so they must be joined before it is destroyed.
JobRunner::~JobRunner() { Stop(); }

void JobRunner::Register(JobKind kind) {
  std::lock_guard lock(impl_->registry_mu);
  // The longest lease only grows; registering a kind again with a shorter one does not lower it.
  impl_->max_lease = std::max(impl_->max_lease, kind.lease);
  // The name is copied first because the next line moves the whole kind away.
  std::string name = kind.kind;
  impl_->kinds[name] = std::make_shared<const JobKind>(std::move(kind));
}

void JobRunner::Every(std::string schedule_name, std::string kind, std::chrono::seconds interval, std::string payload) {
  std::lock_guard lock(impl_->registry_mu);
  // The payload stays in memory and is not written to job_schedules, so a run carries the payload
  // of the instance that enqueued it.
  impl_->schedules.push_back({std::move(schedule_name), std::move(kind), std::move(payload), interval});
}

void JobRunner::Start(unsigned workers, std::chrono::milliseconds poll) {
  std::lock_guard lock(impl_->mu);
  // Cleared so that the runner can be started again after Stop.
  impl_->stopping = false;
  for (unsigned i = 0; i < workers; ++i) impl_->threads.emplace_back([this, poll] { impl_->Loop(poll); });
}

void JobRunner::Stop() {
  {
    // The lock is released before the joins, since each worker needs it to see the flag and leave
    // its loop.
    std::lock_guard lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->cv.notify_all();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
}

void JobRunner::Wake() {
  {
    std::lock_guard lock(impl_->mu);
    ++impl_->wakes;
  }
  impl_->cv.notify_all();
}

bool JobRunner::RunOnce() { return impl_->RunOnce(); }

// The limit is tested before RunOnce, so no job is claimed beyond it.
int JobRunner::RunDue(int limit) {
  int n = 0;
  while (n < limit && RunOnce()) ++n;
  return n;
}

const std::string& JobRunner::instance_id() const { return impl_->instance_id; }

}  // namespace halovarde::jobs
