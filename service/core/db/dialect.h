// What differs between the SQL of the two engines, in one place: code outside core/db asks here
// instead of testing the engine itself. SQL that both engines accept as written (upserts with
// ON CONFLICT, RETURNING, `?` placeholders) needs nothing from this header.
#pragma once
#include <string_view>

#include "core/db/database.h"

namespace halovarde::db {

// "sqlite" or "postgresql", as the health endpoint names the engine.
std::string_view EngineName(Engine engine);

// The clause that locks the rows a SELECT reads until the end of the transaction: " FOR UPDATE"
// on PostgreSQL; empty on SQLite, where a write transaction holds the whole database already.
std::string_view RowLock(Engine engine);

// As RowLock, passing over the rows another transaction holds (" FOR UPDATE SKIP LOCKED"), so
// competing workers each take a different row. Empty on SQLite.
std::string_view RowLockSkipLocked(Engine engine);

// Locks the row of `table` with this id until the end of the open transaction (see RowLock); a
// missing row locks nothing. `table` comes from a fixed list.
void LockRow(Connection& conn, std::string_view table, const Value& id);

// True when `table` exists in the connection's database.
bool TableExists(Connection& conn, std::string_view table);

}  // namespace halovarde::db
