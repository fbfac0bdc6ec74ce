// Background work that must happen later, or again: a table-backed job queue with leases,
// retries with back-off and recurring schedules. State lives in the database, so jobs survive
// restarts, and several service instances share the queue (a job is claimed by one instance at
// a time with an atomic UPDATE; on PostgreSQL the candidate row is taken FOR UPDATE SKIP LOCKED).
//
//   jobs::Enqueue(ctx.db(), {.kind = "webhook.deliver", .payload = body});   // in the write's transaction
//   runner.Register({.kind = "webhook.deliver", .run = Deliver, .backoff = {30s, 1min, ...}});
//   runner.Every("certificates.expiry", "certificates.expiry", std::chrono::hours(24));
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::jobs {

struct NewJob {
  std::string kind;
  std::string payload;  // usually JSON text
  std::string organization_id;  // empty: not tied to an organisation
  std::chrono::seconds delay{0};
  int max_attempts = 0;  // 0: the kind's setting
  // When set, a second job with the same key is not added while the first exists (any state).
  std::string unique_key;
};

// A claimed job as its handler sees it.
struct Job {
  std::string id;
  std::string kind;
  std::string organization_id;
  std::string payload;
  int attempt = 0;  // 1 for the first run
  int max_attempts = 0;
  bool last_attempt() const { return attempt >= max_attempts; }
};

// A handler throws to fail the attempt (retried after the back-off), or throws Permanent to give
// up at once. Returning normally marks the job done.
struct Permanent : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JobKind {
  std::string kind;
  std::function<void(const Job&, db::Database&)> run;
  // Delay before attempt n+1 after the n-th failure; the last entry repeats.
  std::vector<std::chrono::seconds> backoff = {std::chrono::seconds(30), std::chrono::minutes(2),
                                               std::chrono::minutes(10), std::chrono::hours(1)};
  int max_attempts = 5;
  std::chrono::seconds lease = std::chrono::minutes(5);  // a claim older than this is taken over
  // Called once when the job is given up (attempts spent or Permanent).
  std::function<void(const Job&, const std::string& error, db::Database&)> on_abandon;
};

// Adds a job. Call on the connection of the write that causes it, inside its transaction, so the
// job exists exactly when the write commits. Returns the job id ("" when `unique_key` already
// had one). A job that leaves max_attempts at 0 gets its kind's setting when it runs.
std::string Enqueue(db::Connection& conn, const NewJob& job);

class JobRunner {
 public:
  explicit JobRunner(std::shared_ptr<db::Database> database);
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;
  ~JobRunner();

  // Kinds and schedules may be added at any time (before Start() is usual).
  void Register(JobKind kind);
  // A recurring job of `kind` every `interval` (at most once per interval across instances).
  void Every(std::string schedule_name, std::string kind, std::chrono::seconds interval, std::string payload = "{}");

  // Starts `workers` threads polling every `poll`. Stop() waits for running jobs to finish.
  void Start(unsigned workers, std::chrono::milliseconds poll = std::chrono::seconds(1));
  void Stop();
  // Wakes the workers now (after an Enqueue that should run promptly).
  void Wake();

  // Enqueues due schedules, then claims and runs one due job of a registered kind on the
  // calling thread. Returns false when nothing was due. For tests and for the workers.
  bool RunOnce();
  // RunOnce until nothing is due (bounded by `limit` runs). Returns how many ran.
  int RunDue(int limit = 1000);

  const std::string& instance_id() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halovarde::jobs
