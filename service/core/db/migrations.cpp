/*
 * Merges the SQL scripts built into the binary with the migrations registered from code, sorts
 * them by number and applies those that schema_migrations does not hold yet. Migrate copies the
 * registry once at its start, so a later registration has no effect on that run. One connection
 * serves the whole run, because a PostgreSQL advisory lock belongs to the session that took it.
 */
#include "core/db/migrations.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "core/clock.h"

namespace halovarde::db {
namespace {

struct Step {
  int version;
  std::string name;
  std::function<void(Connection&)> run;
};

// Function-local statics are built on first use, so registration also works while other static
// objects are still being initialised.
std::mutex& RegistryMutex() {
  static std::mutex mu;
  return mu;
}
std::vector<CodeMigration>& CodeRegistry() {
  static std::vector<CodeMigration> registry;
  return registry;
}

std::vector<Step> AllSteps() {
  std::vector<Step> steps;
  for (const auto& m : EmbeddedMigrations()) {
    std::string sql = m.sql;
    steps.push_back({m.version, m.name, [sql](Connection& c) { c.ExecScript(sql); }});
  }
  {
    std::lock_guard lock(RegistryMutex());
    for (const auto& m : CodeRegistry()) steps.push_back({m.version, m.name, m.run});
  }
  std::sort(steps.begin(), steps.end(), [](auto& a, auto& b) { return a.version < b.version; });
  // After the sort equal numbers are neighbours: 3, 5, 5 throws at i = 2, before Migrate takes a
  // connection.
  for (std::size_t i = 1; i < steps.size(); ++i)
    if (steps[i].version == steps[i - 1].version)
      throw DbError("two migrations share number " + std::to_string(steps[i].version));
  return steps;
}

}  // namespace

void RegisterCodeMigration(CodeMigration migration) {
  std::lock_guard lock(RegistryMutex());
  auto& r = CodeRegistry();
  // A number already registered keeps its first entry, so repeating the set-up does not trip the
  // duplicate check in AllSteps.
  if (std::none_of(r.begin(), r.end(), [&](auto& m) { return m.version == migration.version; }))
    r.push_back(std::move(migration));
}

int Migrate(Database& db) {
  auto steps = AllSteps();
  auto conn = db.Acquire();
  const bool pg = db.engine() == Engine::kPostgres;
  if (pg) conn->Query("SELECT pg_advisory_lock(72616)");
  int applied = 0;
  try {
    conn->ExecScript(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version BIGINT PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL)");
    for (const auto& step : steps) {
      Transaction tx(*conn, true);
      // Re-read inside the transaction: another instance may have applied it meanwhile.
      if (!conn->Query("SELECT 1 FROM schema_migrations WHERE version = ?", {step.version}).empty())
        continue;
      spdlog::info("applying migration {} {}", step.version, step.name);
      step.run(*conn);
      // Recorded in the step's own transaction, so a step that fails leaves no record and is tried
      // again at the next start.
      conn->Query("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
                  {step.version, step.name, NowIso()});
      tx.Commit();
      ++applied;
    }
  } catch (...) {
    // An error from the unlock is swallowed so that the caller gets the migration's own error.
    if (pg) try { conn->Query("SELECT pg_advisory_unlock(72616)"); } catch (...) {}
    throw;
  }
  if (pg) conn->Query("SELECT pg_advisory_unlock(72616)");
  return applied;
}

}  // namespace halovarde::db
