/*
 * Supplies the SQL fragments that differ by engine, plus two helpers that run such SQL. The lock
 * clauses begin with a space because they are appended straight to a finished SELECT.
 */
#include "core/db/dialect.h"

#include <string>

namespace halovarde::db {

std::string_view EngineName(Engine engine) { return engine == Engine::kSqlite ? "sqlite" : "postgresql"; }

std::string_view RowLock(Engine engine) { return engine == Engine::kPostgres ? " FOR UPDATE" : ""; }

std::string_view RowLockSkipLocked(Engine engine) {
  return engine == Engine::kPostgres ? " FOR UPDATE SKIP LOCKED" : "";
}

void LockRow(Connection& conn, std::string_view table, const Value& id) {
  // An empty clause means the engine has no row locks, so SQLite is spared a SELECT that would
  // lock nothing.
  if (RowLock(conn.engine()).empty()) return;
  conn.Query("SELECT id FROM " + std::string(table) + " WHERE id = ?" + std::string(RowLock(conn.engine())), {id});
}

bool TableExists(Connection& conn, std::string_view table) {
  if (conn.engine() == Engine::kSqlite)
    return !conn.Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(table)}).empty();
  return !conn.Query("SELECT 1 FROM information_schema.tables WHERE table_name = ?", {std::string(table)}).empty();
}

}  // namespace halovarde::db
